/*
 * Computes SHA-256 digests of byte streams and files. sha256_init fills a Sha256Context,
 * sha256_update feeds it any number of times, and sha256_final pads and closes it. sha256_update
 * holds back partial 64-byte blocks and passes whole ones to a block compression chosen once per
 * process. sha256_file runs that sequence over a file through one static read buffer and writes
 * the digest as lowercase hex.
 */
#include "sha256.h"

#include <SDL3/SDL.h>

#include <atomic>

#include "platform.h"
#include "sha256_compress.h"

namespace {

// One buffer for every file hashed: sha256_file runs on the job's thread only.
unsigned char hash_read_buffer[65536];

constexpr uint32_t initial_hash[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

using CompressFn = void (*)(uint32_t state[8], const unsigned char *blocks, size_t count);

// Decided on first use. Atomic so that two threads hashing for the first
// time at once stay well-defined; both decide alike.
std::atomic<CompressFn> compress{nullptr};

// The first call stores the choice and later calls only load it. Two first calls that race each
// compute and store the same pointer, so relaxed order is enough.
CompressFn pick_compress()
{
    CompressFn chosen = compress.load(std::memory_order_relaxed);
    if (!chosen) {
        chosen = cpu_has_sha_extensions() ? sha256_compress_shani : sha256_compress_portable;
        compress.store(chosen, std::memory_order_relaxed);
    }
    return chosen;
}

}  // namespace

// The pointer stored here is used by every later update, since pick_compress only fills an empty
// slot.
bool sha256_select_engine(Sha256Engine wanted)
{
    if (wanted == Sha256Engine::sha_extensions && !cpu_has_sha_extensions())
        return false;
    compress.store(wanted == Sha256Engine::sha_extensions ? sha256_compress_shani : sha256_compress_portable,
                   std::memory_order_relaxed);
    return true;
}

void sha256_init(Sha256Context *ctx)
{
    SDL_memcpy(ctx->hash_state, initial_hash, sizeof initial_hash);
    ctx->total_bytes = 0;
    ctx->block_len = 0;
}

void sha256_update(Sha256Context *ctx, const void *data, uint64_t length)
{
    CompressFn run = pick_compress();
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    ctx->total_bytes += length;

    if (ctx->block_len > 0) {
        // A partly filled block is topped up first. Example: with block_len 10 and 200 new bytes,
        // 54 bytes complete the block and it is compressed. Of the 146 bytes left, two whole
        // blocks (128 bytes) go below and the last 18 are stored.
        uint64_t take = SDL_min(64 - ctx->block_len, length);
        SDL_memcpy(ctx->block + ctx->block_len, bytes, take);
        ctx->block_len += take;
        bytes += take;
        length -= take;
        if (ctx->block_len < 64)
            return;
        run(ctx->hash_state, ctx->block, 1);
        ctx->block_len = 0;
    }
    // Whole blocks go straight from the caller's buffer, without a copy.
    if (length >= 64) {
        run(ctx->hash_state, bytes, length / 64);
        bytes += length & ~uint64_t(63);
        length &= 63;
    }
    if (length > 0) {
        SDL_memcpy(ctx->block, bytes, length);
        ctx->block_len = length;
    }
}

void sha256_final(Sha256Context *ctx, unsigned char digest[32])
{
    // Taken before padding, since the padding updates also add to total_bytes.
    const uint64_t bit_length = ctx->total_bytes * 8;
    const unsigned char marker = 0x80, zero = 0;
    sha256_update(ctx, &marker, 1);
    // The zero fill stops at 56 so that the 8 length bytes end a block. A 60-byte message reaches
    // 61 with the marker, fills and compresses that block, then pads a second one to 56.
    while (ctx->block_len != 56)
        sha256_update(ctx, &zero, 1);
    unsigned char length_bytes[8];
    for (int i = 0; i < 8; ++i)
        length_bytes[i] = static_cast<unsigned char>(bit_length >> (56 - 8 * i));
    sha256_update(ctx, length_bytes, 8);
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = static_cast<unsigned char>(ctx->hash_state[i] >> (24 - 8 * b));
}

void digest_to_hex(const unsigned char digest[32], char *hex)
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 15];
    }
    // hex must hold 65 chars: 64 digits and the NUL.
    hex[64] = '\0';
}

int sha256_file(const char *path, char *hex)
{
    SDL_IOStream *file = SDL_IOFromFile(path, "rb");
    if (!file)
        return 0;
    Sha256Context ctx;
    sha256_init(&ctx);
    size_t got;
    // A read error ends the loop like the end of the file; the digest then
    // simply won't match.
    while ((got = SDL_ReadIO(file, hash_read_buffer, sizeof hash_read_buffer)) != 0)
        sha256_update(&ctx, hash_read_buffer, got);
    SDL_CloseIO(file);
    unsigned char digest[32];
    sha256_final(&ctx, digest);
    digest_to_hex(digest, hex);
    return 1;
}
