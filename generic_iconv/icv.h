/*
 * The entry points of a conversion module, as the framework calls them, with the control
 * requests. Every module built on the engine exports these names.
 */
#ifndef GENERIC_ICONV_ICV_H
#define GENERIC_ICONV_ICV_H

#include "generic_iconv/generic_iconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Control requests of _icv_iconvctl. */
#define CTL_GET_BEHAVIOR 1 /* *arg = flags */
#define CTL_GET_DROP 2     /* *arg = 1 when either drop flag is set */
#define CTL_GET_TRANSLIT 3 /* *arg = 1 when BHV_TRANSLIT_NON_ID is set */
#define CTL_SET_BEHAVIOR 4 /* flags = *arg */
#define CTL_SET_DROP 5     /* both drop flags on (*arg != 0) or off */
#define CTL_SET_TRANSLIT 6 /* BHV_TRANSLIT_NON_ID on (*arg != 0) or off */
#define CTL_GET_TRIVIAL 7  /* *arg = trivial */

/* Version of the module interface these entry points implement. */
#define ICV_LIB_VERSION 1
ICV_EXPORT extern const int _lib_version;

/* Opens a conversion; the all-ones pointer value with errno set on failure. */
ICV_EXPORT void *_icv_open(void);
ICV_EXPORT void *_icv_open_attr(int flags, void *reserved);

/* iconv(3): converts, or resets and flushes when inbuf or *inbuf is null. */
ICV_EXPORT size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                             size_t *outbytesleft);

ICV_EXPORT void _icv_close(void *cd);

/*
 * Converts one whole string with a conversion of its own (flags: BHV_SKIP_NUL and
 * BHV_SUBST_ILLEGAL only). *inlen and *outlen are updated; the arrays do not move.
 */
ICV_EXPORT size_t _icv_iconvstr(const char *inarray, size_t *inlen, char *outarray,
                                size_t *outlen, int flags);

/* Reads or changes the behaviour flags; 0, or -1 with errno set. */
ICV_EXPORT int _icv_iconvctl(void *cd, int request, void *arg);

#ifdef __cplusplus
}
#endif

#endif
