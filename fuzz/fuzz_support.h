#pragma once
// Shared by the fuzz targets: the rule check, the input's split into parts,
// a scratch folder per process and small file helpers. Each target defines
// LLVMFuzzerTestOneInput; libFuzzer drives it in the fuzz build, and
// replay_main.cpp feeds it the committed seeds in every other build.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Stops the process with the rule's text when cond is false, so that
/// libFuzzer keeps the input and the seed replay fails.
#define FUZZ_RULE(cond, rule) ((cond) ? (void)0 : fuzz_rule_broken(rule, __FILE__, __LINE__))
[[noreturn]] void fuzz_rule_broken(const char *rule, const char *file, int line);

/// Splits the input at every 0x1E byte (record separator) into exactly
/// count parts; missing parts are empty, surplus separators stay in the last.
std::vector<std::string> split_input(const uint8_t *data, size_t size, size_t count);

/// A folder of this process's own under the temporary folder, removed at
/// exit. Also creates status_lock, as start-up does, on first use.
const std::string &scratch_dir();

void write_bytes(const std::string &path, const std::string &bytes);
/// The file's bytes; false when it cannot be read.
bool read_bytes(const std::string &path, std::string *bytes);
