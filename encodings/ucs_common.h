// Operations shared by the UCS-based encodings: the identity conversions between incs and
// UCS-4, and the value of an ASCII hexadecimal digit.
#ifndef ENCODINGS_UCS_COMMON_H
#define ENCODINGS_UCS_COMMON_H

#include "generic_iconv/escape_text.h"
#include "generic_iconv/generic_iconv.h"

// The inc as its one UCS-4 value; -1 for the inc that stands for no character.
int dummy_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

// The first UCS-4 value as the inc; 4.
int dummy_ucs4_to_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

// 0-15 for "0"-"9", "A"-"F", "a"-"f"; -1 for any other value.
int ascii_hex_to_int(uint32_t inc);

#endif
