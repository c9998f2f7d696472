#include "sha256_compress.h"

namespace {

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// rotr(x,2)^rotr(x,13)^rotr(x,22) and rotr(x,6)^rotr(x,11)^rotr(x,25), nested
// so that no copies of x are needed on a two-operand rotate.
inline uint32_t big_sigma0(uint32_t x) { return rotr(rotr(rotr(x, 9) ^ x, 11) ^ x, 2); }
inline uint32_t big_sigma1(uint32_t x) { return rotr(rotr(rotr(x, 14) ^ x, 5) ^ x, 6); }
inline uint32_t small_sigma0(uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1(uint32_t x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }

// One round. The caller passes the eight working variables rotated by one
// place per round instead of moving them; only d and h change. Majority is
// b ^ ((a ^ b) & (b ^ c)), and this round's a ^ b is the next round's b ^ c,
// carried in bc; c stays in the list to keep the rotation readable.
inline void round(uint32_t a, uint32_t b, [[maybe_unused]] uint32_t c, uint32_t &d, uint32_t e, uint32_t f, uint32_t g,
                  uint32_t &h, uint32_t k_plus_w, uint32_t &bc)
{
    h += big_sigma1(e) + (g ^ (e & (f ^ g))) + k_plus_w;
    d += h;
    const uint32_t ab = a ^ b;
    h += big_sigma0(a) + (b ^ (ab & bc));
    bc = ab;
}

// Message word j of the current sixteen, kept in a ring of sixteen: the first
// sixteen rounds read the block's words, later ones extend the schedule in place.
template <bool first_sixteen>
inline uint32_t word(uint32_t w[16], int j)
{
    if (!first_sixteen)
        w[j] += small_sigma1(w[(j + 14) & 15]) + w[(j + 9) & 15] + small_sigma0(w[(j + 1) & 15]);
    return w[j];
}

// Sixteen rounds written out, so the ring's indices are constants and the
// variables end in the roles they started in.
template <bool first_sixteen>
inline void sixteen_rounds(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d, uint32_t &e, uint32_t &f, uint32_t &g,
                           uint32_t &h, uint32_t w[16], const uint32_t *k, uint32_t &bc)
{
    round(a, b, c, d, e, f, g, h, k[0] + word<first_sixteen>(w, 0), bc);
    round(h, a, b, c, d, e, f, g, k[1] + word<first_sixteen>(w, 1), bc);
    round(g, h, a, b, c, d, e, f, k[2] + word<first_sixteen>(w, 2), bc);
    round(f, g, h, a, b, c, d, e, k[3] + word<first_sixteen>(w, 3), bc);
    round(e, f, g, h, a, b, c, d, k[4] + word<first_sixteen>(w, 4), bc);
    round(d, e, f, g, h, a, b, c, k[5] + word<first_sixteen>(w, 5), bc);
    round(c, d, e, f, g, h, a, b, k[6] + word<first_sixteen>(w, 6), bc);
    round(b, c, d, e, f, g, h, a, k[7] + word<first_sixteen>(w, 7), bc);
    round(a, b, c, d, e, f, g, h, k[8] + word<first_sixteen>(w, 8), bc);
    round(h, a, b, c, d, e, f, g, k[9] + word<first_sixteen>(w, 9), bc);
    round(g, h, a, b, c, d, e, f, k[10] + word<first_sixteen>(w, 10), bc);
    round(f, g, h, a, b, c, d, e, k[11] + word<first_sixteen>(w, 11), bc);
    round(e, f, g, h, a, b, c, d, k[12] + word<first_sixteen>(w, 12), bc);
    round(d, e, f, g, h, a, b, c, k[13] + word<first_sixteen>(w, 13), bc);
    round(c, d, e, f, g, h, a, b, k[14] + word<first_sixteen>(w, 14), bc);
    round(b, c, d, e, f, g, h, a, k[15] + word<first_sixteen>(w, 15), bc);
}

}  // namespace

void sha256_compress_portable(uint32_t state[8], const unsigned char *blocks, size_t count)
{
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(blocks[4 * i]) << 24 | uint32_t(blocks[4 * i + 1]) << 16 |
                   uint32_t(blocks[4 * i + 2]) << 8 | uint32_t(blocks[4 * i + 3]);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        uint32_t bc = b ^ c;
        sixteen_rounds<true>(a, b, c, d, e, f, g, h, w, sha256_round_constants, bc);
        for (int i = 16; i < 64; i += 16)
            sixteen_rounds<false>(a, b, c, d, e, f, g, h, w, sha256_round_constants + i, bc);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}
