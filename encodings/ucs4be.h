/* UCS-4 big-endian: one code point in four bytes, most significant first. */
#ifndef ENCODINGS_UCS4BE_H
#define ENCODINGS_UCS4BE_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

ICV_EXPORT extern const encoding_desc ucs4be_desc;

#ifdef __cplusplus
}
#endif

#endif
