/*
 * icvfw: opens character-set conversions by the names of their two code sets and forwards
 * every call to the conversion module that implements the pair.
 *
 * A module is the shared library FROM%TO.so in the module directory: the directory the
 * caller names, or else icvfw_default_module_dir(). Code-set names are matched without
 * regard to case, with the aliases BIG-5 (BIG5), UTF8 (UTF-8) and UCS4BE (UCS-4BE). A name
 * may hold only ASCII letters, digits, '-', '_' and '.', must not start with '.', and is
 * at most ICVFW_NAME_MAX bytes long; the file loaded is always an entry of the module
 * directory itself.
 *
 * C-compatible. The functions keep no global state of their own apart from the default
 * directory, computed once; one conversion is used by one thread at a time.
 */
#ifndef ICVFW_H
#define ICVFW_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ICVFW_API __attribute__((visibility("default")))
#else
#define ICVFW_API
#endif

/* Behaviour flags of icvfw_open and icvfw_iconvstr, passed to the module unchanged. */
#define ICVFW_SKIP_NUL 0x0001        /* icvfw_iconvstr: a NUL is skipped, not the end */
#define ICVFW_SUBST_ILLEGAL 0x0002   /* illegal input becomes the target's replacement */
#define ICVFW_DROP_ILLEGAL 0x0100    /* illegal input is discarded */
#define ICVFW_HEX_ILLEGAL 0x0200     /* illegal input is written as "IL--" escapes */
#define ICVFW_UNHEX_ILLEGAL 0x0400   /* "IL--" escapes in the input become bytes again */
#define ICVFW_DROP_NON_ID 0x0800     /* characters the target lacks are discarded */
#define ICVFW_HEX_NON_ID 0x1000      /* ... written as "NI--" escapes */
#define ICVFW_UNHEX_NON_ID 0x2000    /* "NI--" escapes in the input become bytes again */
#define ICVFW_TRANSLIT_NON_ID 0x4000 /* ... transliterated where the module can */

/* Control requests of icvfw_iconvctl; arg points to an int. */
#define ICVFW_CTL_GET_BEHAVIOR 1 /* *arg = the flags */
#define ICVFW_CTL_GET_DROP 2     /* *arg = 1 when either drop flag is set */
#define ICVFW_CTL_GET_TRANSLIT 3 /* *arg = 1 when ICVFW_TRANSLIT_NON_ID is set */
#define ICVFW_CTL_SET_BEHAVIOR 4 /* the flags = *arg */
#define ICVFW_CTL_SET_DROP 5     /* both drop flags on (*arg != 0) or off */
#define ICVFW_CTL_SET_TRANSLIT 6 /* ICVFW_TRANSLIT_NON_ID on (*arg != 0) or off */
#define ICVFW_CTL_GET_TRIVIAL 7  /* *arg = whether the conversion is trivial */

/* The module interface version this framework loads; a module of another is refused. */
#define ICVFW_MODULE_VERSION 1

/* Longest code-set name, in bytes. */
#define ICVFW_NAME_MAX 63

/* Why an open or a listing failed. errno is set too (in parentheses). */
typedef enum icvfw_status {
    ICVFW_OK = 0,
    ICVFW_BAD_NAME,      /* a code-set name is not acceptable (EINVAL) */
    ICVFW_BAD_DIR,       /* the module directory cannot be read (errno of opendir) */
    ICVFW_NO_PAIR,       /* no module for the pair in the directory (EINVAL) */
    ICVFW_LOAD_FAILED,   /* the module file cannot be loaded (ELIBBAD) */
    ICVFW_NOT_MODULE,    /* the file has no _lib_version (ELIBBAD) */
    ICVFW_BAD_VERSION,   /* the module implements another interface version (ELIBBAD) */
    ICVFW_MISSING_ENTRY, /* an _icv_ entry point is missing (ELIBBAD) */
    ICVFW_OPEN_FAILED,   /* the module could not open the conversion (errno of the module) */
    ICVFW_NO_MEMORY      /* (ENOMEM) */
} icvfw_status;

#define ICVFW_MESSAGE_MAX 1024

/* The outcome of an open or a listing, for a person: one line without a newline. */
typedef struct icvfw_error {
    icvfw_status status;
    char message[ICVFW_MESSAGE_MAX];
} icvfw_error;

typedef struct icvfw_conv icvfw_conv;

/*
 * Opens a conversion from the code set `from` to `to` with behaviour flags (0: the
 * module's defaults). module_dir null: the default directory. Returns null on failure,
 * with errno set and, when error is not null, the reason stored there.
 */
ICVFW_API icvfw_conv *icvfw_open(const char *from, const char *to, int flags,
                                 const char *module_dir, icvfw_error *error);

/*
 * iconv(3): converts from *inbuf, or resets and flushes when inbuf or *inbuf is null.
 * The module's result: on success the input bytes of characters the target lacks; -1
 * with errno E2BIG (output full), EINVAL (input ends inside a character) or EILSEQ
 * (illegal input), the pointers and counts showing what was done. A call that returns
 * -1 reports no count for the characters it did convert.
 */
ICVFW_API size_t icvfw_iconv(icvfw_conv *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                             size_t *outbytesleft);

/* Reads or changes the behaviour flags (ICVFW_CTL_*); 0, or -1 with errno set. */
ICVFW_API int icvfw_iconvctl(icvfw_conv *cd, int request, void *arg);

/* Closes the conversion and unloads its module; 0, or -1 with errno EBADF for null. */
ICVFW_API int icvfw_close(icvfw_conv *cd);

/*
 * Converts one whole string with a conversion of its own (flags: ICVFW_SKIP_NUL and
 * ICVFW_SUBST_ILLEGAL only). *inlen and *outlen are updated; the arrays do not move.
 * The module's result, or -1 with errno set; error as for icvfw_open when the module
 * cannot be opened (error->status is ICVFW_OK when the conversion itself failed).
 */
ICVFW_API size_t icvfw_iconvstr(const char *from, const char *to, int flags, const char *module_dir,
                                const char *inarray, size_t *inlen, char *outarray, size_t *outlen,
                                icvfw_error *error);

/* Called once per installed pair; a non-zero result stops the listing. */
typedef int (*icvfw_pair_fn)(const char *from, const char *to, void *ctx);

/*
 * Calls fn for each module file FROM%TO.so in the module directory (null: the default),
 * ordered by file name. 0 when all were listed; fn's non-zero result when it stopped
 * the listing; -1 with errno set (and error filled) when the directory cannot be read.
 */
ICVFW_API int icvfw_list(const char *module_dir, icvfw_pair_fn fn, void *ctx, icvfw_error *error);

/*
 * The default module directory: the build tree's module folder when this library is the
 * one in the build tree, else the iconv folder beside the installed library
 * (<prefix>/lib/iconv).
 */
ICVFW_API const char *icvfw_default_module_dir(void);

/* 1 when name is an acceptable code-set name, else 0. */
ICVFW_API int icvfw_valid_name(const char *name);

#ifdef __cplusplus
}
#endif

#endif
