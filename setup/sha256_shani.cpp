// SHA-256 block compression with the x86 SHA extensions. Compiled with the
// target attribute so the rest of the program keeps the baseline ISA; only
// called after cpu_has_sha_extensions() said yes.
#include "sha256_compress.h"

#include <immintrin.h>

namespace {

#define SHANI_TARGET __attribute__((target("sha,sse4.1,ssse3")))

SHANI_TARGET inline __m128i round_key(int group)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(sha256_round_constants + 4 * group));
}

// Four rounds on (state0 = ABEF, state1 = CDGH) with message words msg.
SHANI_TARGET inline void four_rounds(__m128i &state0, __m128i &state1, __m128i msg, int group)
{
    __m128i wk = _mm_add_epi32(msg, round_key(group));
    state1 = _mm_sha256rnds2_epu32(state1, state0, wk);
    wk = _mm_shuffle_epi32(wk, 0x0E);
    state0 = _mm_sha256rnds2_epu32(state0, state1, wk);
}

}  // namespace

SHANI_TARGET void sha256_compress_shani(uint32_t state[8], const unsigned char *blocks, size_t count)
{
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // Load state as ABEF / CDGH, the layout the round instructions expect.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));         // DCBA
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4));  // HGFE
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                              // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                        // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                                // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                     // CDGH

    for (; count > 0; --count, blocks += 64) {
        const __m128i save0 = state0, save1 = state1;
        __m128i m[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), byte_swap);

            // Fully unrolled, the four message registers stay in registers.
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            __m128i &cur = m[group & 3];
            four_rounds(state0, state1, cur, group);
            if (group >= 3 && group < 15) {
                // Finish the schedule of the next-but-two group's words.
                __m128i &next = m[(group + 1) & 3];
                __m128i t = _mm_alignr_epi8(cur, m[(group + 3) & 3], 4);
                next = _mm_add_epi32(next, t);
                next = _mm_sha256msg2_epu32(next, cur);
            }
            if (group >= 1 && group < 13)
                m[(group + 3) & 3] = _mm_sha256msg1_epu32(m[(group + 3) & 3], cur);
        }

        state0 = _mm_add_epi32(state0, save0);
        state1 = _mm_add_epi32(state1, save1);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // ABEF -> HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), state1);
}
