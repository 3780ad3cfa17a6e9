// ASCII in UCS-4BE input, narrowed to one byte per character 16 characters at a time: the
// one place where shortcuts copy runs of ASCII. Internal to the module.
#ifndef ENCODINGS_ASCII_RUN_H
#define ENCODINGS_ASCII_RUN_H

#include <stddef.h>
#include <stdint.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Writes to out, one byte each, the leading blocks of 16 characters of in (4 bytes each,
// big-endian; at most max_chars characters) whose characters are all below 0x80, and
// returns the number of characters written, a multiple of 16. With stop_at_nul a block
// holding the value 0 also ends the run. Reads only the blocks it writes and the next one.
inline size_t ucs4be_ascii_blocks(const unsigned char *in, size_t max_chars, unsigned char *out,
                                  bool stop_at_nul)
{
    size_t n = 0;
#if defined(__SSE2__)
    // A character is ASCII when its bytes 0-2 are zero and byte 3 is below 0x80; loaded
    // little-endian, that is (lane & 0x80FFFFFF) == 0.
    const __m128i not_ascii = _mm_set1_epi32(static_cast<int>(0x80FFFFFFu));
    const __m128i zero = _mm_setzero_si128();
    for (; max_chars - n >= 16; n += 16) {
        const unsigned char *p = in + 4 * n;
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
        __m128i bad =
            _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), not_ascii);
        if (stop_at_nul)
            bad = _mm_or_si128(
                bad,
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(a, zero), _mm_cmpeq_epi32(b, zero)),
                             _mm_or_si128(_mm_cmpeq_epi32(c, zero), _mm_cmpeq_epi32(d, zero))));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, zero)) != 0xFFFF)
            break;
        // Byte 3 of each character, in order: shift it down, then pack 32 -> 16 -> 8 bits.
        __m128i ab = _mm_packs_epi32(_mm_srli_epi32(a, 24), _mm_srli_epi32(b, 24));
        __m128i cd = _mm_packs_epi32(_mm_srli_epi32(c, 24), _mm_srli_epi32(d, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), _mm_packus_epi16(ab, cd));
    }
#else
    for (; max_chars - n >= 16; n += 16) {
        const unsigned char *p = in + 4 * n;
        bool ascii = true;
        for (int k = 0; k < 16; ++k) {
            const unsigned char *q = p + 4 * k;
            ascii &= (q[0] | q[1] | q[2]) == 0 && q[3] < 0x80 && !(stop_at_nul && q[3] == 0);
        }
        if (!ascii)
            break;
        for (int k = 0; k < 16; ++k)
            out[n + static_cast<size_t>(k)] = p[4 * k + 3];
    }
#endif
    return n;
}

#endif
