/*
 * UTF-8: a Unicode scalar value (U+0000-U+10FFFF without the surrogates) in one to four
 * bytes, shortest form only. The inc is the code point. No byte-order mark is special:
 * U+FEFF is read and written as an ordinary character.
 */
#ifndef ENCODINGS_UTF8_H
#define ENCODINGS_UTF8_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

ICV_EXPORT extern const encoding_desc utf8_desc;

#ifdef __cplusplus
}
#endif

#endif
