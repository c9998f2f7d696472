#pragma once
// The few places where the host platform shows through, one function each.

/// True when path itself is a symbolic link (not followed), also when it is
/// written with trailing separators.
bool path_is_link(const char *path);
/// True when both paths name the same existing file (same device and inode).
bool same_file(const char *a, const char *b);
/// True when the CPU has the x86 SHA extensions (SHA-NI) and SSE4.1.
bool cpu_has_sha_extensions();
