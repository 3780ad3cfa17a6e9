// A direct index from UCS-4 value to BIG5 code (generated into big5_index.cpp by
// tools/gen_big5_tables.py): the pairs of unicode_big5_tab, and ASCII as itself, found with
// one load instead of a binary search. unicode_big5_tab and binsearch remain the
// reference; the index serves shortcuts that must give the same codes. Internal to the
// module.
#ifndef ENCODINGS_BIG5_INDEX_H
#define ENCODINGS_BIG5_INDEX_H

#include <stdint.h>

// Indexed by a BMP value: its code (lead byte in bits 8-15 and trail byte in bits 0-7, or
// below 0x80 the one byte), or 0 for NUL and for every value without a code.
extern const uint16_t big5_index[0x10000];

// The code of any UCS-4 value as big5_index gives it; 0 above the BMP.
inline uint32_t big5_index_lookup(uint32_t u)
{
    return big5_index[u <= 0xFFFF ? u : 0];
}

#endif
