/* BIG5: ASCII as single bytes, other characters as a lead byte 0xA1-0xFE and a trail byte. */
#ifndef ENCODINGS_BIG5_H
#define ENCODINGS_BIG5_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

ICV_EXPORT extern const encoding_desc big5_desc;

#ifdef __cplusplus
}
#endif

#endif
