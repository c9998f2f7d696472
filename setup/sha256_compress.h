#pragma once
// The two SHA-256 block compressions; both process `count` whole 64-byte blocks.
#include <cstddef>
#include <cstdint>

void sha256_compress_portable(uint32_t state[8], const unsigned char *blocks, size_t count);
/// Needs the SHA extensions and SSE4.1 (check cpu_has_sha_extensions first).
void sha256_compress_shani(uint32_t state[8], const unsigned char *blocks, size_t count);
