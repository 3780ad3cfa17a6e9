/*
 * The BIG5 locale's wide-character methods: one BIG5 character to a dense wide character
 * and back. ASCII keeps its code; every well-formed double-byte character is numbered
 * without gaps from 0x100 (A1 40) to 0x3AA5 (FE FE). The handle is not read.
 */
#ifndef MODULES_DENSE_BIG5_H
#define MODULES_DENSE_BIG5_H

#include "generic_iconv/generic_iconv.h"

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 or 2 (0 for NUL) with *pwc stored; -1 for too few bytes, or with errno EILSEQ for bad bytes. */
ICV_EXPORT int __mbtowc_dense_big5(void *handle, wchar_t *pwc, const char *s, size_t n);

/* 1 or 2 bytes written at s; -1 for a value outside the numbering. 0 when s is null. */
ICV_EXPORT int __wctomb_dense_big5(void *handle, char *s, wchar_t wc);

#ifdef __cplusplus
}
#endif

#endif
