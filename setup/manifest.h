#pragma once
// The bundle's manifest (builds/gog_1_0.manifest.sha256): one line per game
// file, the file's SHA-256 and its path below the game folder. Read once per
// process into a table that lives as long as the process. Job thread only.
#include <cstddef>

#include "roots.h"

/// A line: 64 digest characters, two characters never looked at, then the
/// path; shorter lines are no entries. Lines end at CR or LF.
namespace manifest_format {
inline constexpr size_t digest_length = 64;
inline constexpr size_t path_offset = 66;
inline constexpr size_t min_entry_length = path_offset + 1;
}  // namespace manifest_format

struct ManifestEntry {
    DigestHex digest;  ///< the line's first 64 bytes as they stand
    char path[256];    ///< relative path as the manifest spells it, cut at 255
};

extern ManifestEntry *manifest_entries;  ///< null until loaded; kept for the process
extern int manifest_count;

/// Reads one line (without its line end) into entry. False when the line is
/// too short to be an entry; entry is then untouched.
bool read_manifest_line(const char *line, ManifestEntry *entry);
/// 1 when the table holds at least one entry, else 0 with the failure status
/// set. A readable manifest is read once per process, even an empty one; an
/// unreadable one, or a table that cannot be allocated, leaves the table null
/// so that a later call reads the file again.
int load_manifest();
/// Drops the table, so that the next load_manifest reads the file again.
void forget_manifest();
