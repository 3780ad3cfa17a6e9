/*
 * The BIG5 mapping tables (generated into big5_tables.cpp by tools/gen_big5_tables.py).
 *
 * unicode_big5_tab: key a UCS-4 value (U+00A2-U+FF64), value its BIG5 code, lead byte in
 * bits 8-15 and trail byte in bits 0-7; keys strictly ascending, values one-to-one.
 * big5_unicode_tab: key a BIG5 code, value its UCS-4 value; keys strictly ascending. It is
 * the inverse of unicode_big5_tab plus seven codes that are read but never written.
 *
 * C-compatible; constant data shared by every conversion.
 */
#ifndef BIG5_TABLES_H
#define BIG5_TABLES_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    UNICODE_BIG5_TAB_LEN = 13710,
    BIG5_UNICODE_TAB_LEN = 13717
};

extern ICV_EXPORT const code_pair unicode_big5_tab[UNICODE_BIG5_TAB_LEN];
extern ICV_EXPORT const code_pair big5_unicode_tab[BIG5_UNICODE_TAB_LEN];

#ifdef __cplusplus
}
#endif

#endif
