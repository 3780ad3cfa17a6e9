// The replacement character and the hexadecimal escape text, as UCS-4 values. These are
// also the incs of the same characters in every ASCII-compatible encoding of this project.
#ifndef GENERIC_ICONV_ESCAPE_TEXT_H
#define GENERIC_ICONV_ESCAPE_TEXT_H

#include <stdint.h>

// Each translation unit that includes this gets its own copy; descriptors point at theirs.
static constexpr uint32_t GENERIC_UCS4_NON_ID_CHARS[] = {0x3F};                       // "?"
static constexpr uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[] = {0x4E, 0x49, 0x2D, 0x2D}; // "NI--"
static constexpr uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[] = {0x49, 0x4C, 0x2D, 0x2D}; // "IL--"
static constexpr char GENERIC_HEX_DIGITS[] = "0123456789ABCDEF";

// The first six members of an ASCII-compatible encoding_desc: "?" and the two prefixes.
#define GENERIC_UCS4_REPLACEMENT_DATA                                                         \
    GENERIC_UCS4_NON_ID_CHARS, sizeof(GENERIC_UCS4_NON_ID_CHARS),                             \
        GENERIC_NON_ID_UCS4_REPLACE_PREFIX, sizeof(GENERIC_NON_ID_UCS4_REPLACE_PREFIX),       \
        GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX, sizeof(GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX)

#endif
