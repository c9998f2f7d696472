#pragma once
// SHA-256 (FIPS 180-4) and file digests. The block compression has two
// implementations, chosen once at run time: x86 SHA extensions when the CPU
// has them, else portable C++. sha256_file uses one shared 64 KiB buffer, so
// only one thread (the job's) may call it at a time.
#include "roots.h"
#include <cstdint>

struct Sha256Context {
    uint32_t hash_state[8];
    uint64_t total_bytes;
    unsigned char block[64];
    uint64_t block_len;
};

void sha256_init(Sha256Context *ctx);
void sha256_update(Sha256Context *ctx, const void *data, uint64_t length);
void sha256_final(Sha256Context *ctx, unsigned char digest[32]);
void digest_to_hex(const unsigned char digest[32], char *hex);
/// 1 and hex filled when the file could be opened; 0 and hex untouched otherwise.
int sha256_file(const char *path, char *hex);

enum class Sha256Engine { portable, sha_extensions };
/// Forces a compression path (tests and benchmarks). Returns false when the
/// CPU lacks what it needs.
bool sha256_select_engine(Sha256Engine engine);
