// Helpers shared by the encodings: packing bytes into an inc and back, and the binary
// search over a mapping table.
#ifndef ENCODINGS_ENCODING_COMMON_H
#define ENCODINGS_ENCODING_COMMON_H

#include "generic_iconv/check.h"
#include "generic_iconv/generic_iconv.h"

#include <stddef.h>
#include <stdint.h>

// Packs up to 4 bytes big-endian into an inc.
constexpr uint32_t mb_to_inc(const unsigned char *mb, size_t len)
{
    ICV_CHECK(len <= 4);
    uint32_t inc = 0;
    for (size_t i = 0; i < len; ++i)
        inc = (inc << 8) | mb[i];
    return inc;
}

// Splits an inc into bytes, most significant first, from its highest non-zero byte
// (the inc 0 gives the one byte 00). mb has room for 4 bytes.
constexpr void inc_to_mb(unsigned char *mb, size_t *len, uint32_t inc)
{
    size_t n = (inc >> 24) ? 4 : (inc >> 16) ? 3 : (inc >> 8) ? 2 : 1;
    for (size_t i = 0; i < n; ++i)
        mb[i] = static_cast<unsigned char>(inc >> (8 * (n - 1 - i)));
    *len = n;
}

// Index of the entry whose key equals key in a table sorted strictly ascending, or -1.
constexpr int binsearch(uint32_t key, const code_pair *tab, int count)
{
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (key < tab[mid].key)
            hi = mid - 1;
        else if (key > tab[mid].key)
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

#endif
