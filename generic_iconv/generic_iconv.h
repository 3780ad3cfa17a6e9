/*
 * Public types of the generic conversion engine: the per-conversion state, the encoding
 * descriptor with the contract of each operation, composition entries and table pairs,
 * the behaviour flags, and the engine's exported entry points.
 *
 * C-compatible, so that a pair binding can be written against it in C or C++.
 */
#ifndef GENERIC_ICONV_H
#define GENERIC_ICONV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ICV_EXPORT __attribute__((visibility("default")))
#else
#define ICV_EXPORT
#endif

/* Behaviour flags (iconv_state.flags). */
#define BHV_SKIP_NUL 0x0001u        /* one-shot string conversion: NUL is consumed, nothing written */
#define BHV_SUBST_ILLEGAL 0x0002u   /* illegal input becomes the target's replacement */
#define BHV_DROP_ILLEGAL 0x0100u    /* illegal input is discarded */
#define BHV_HEX_ILLEGAL 0x0200u     /* illegal input is written as "IL--" escapes */
#define BHV_UNHEX_ILLEGAL 0x0400u   /* "IL--" escapes in the input become bytes */
#define BHV_DROP_NON_ID 0x0800u     /* characters the target lacks are discarded */
#define BHV_HEX_NON_ID 0x1000u      /* ... written as "NI--" escapes */
#define BHV_UNHEX_NON_ID 0x2000u    /* "NI--" escapes in the input become bytes */
#define BHV_TRANSLIT_NON_ID 0x4000u /* ... transliterated when the library is there */

/* inc values with a meaning of their own. */
#define ICV_NO_CHAR 0xFFFFFFFFu       /* the bytes read produced no character */
#define ICV_COMPOSED_FIRST 0xFFFF0000u /* composed codes, while a composition table is active */

/* Most target incs one input character may produce, and most UCS-4 values of a pivot. */
#define ICV_LIST_MAX 128
#define ICV_PIVOT_MAX 8

typedef struct iconv_state iconv_state;

/*
 * Reader: called with inbytesleft > 0, status 0 and *inc preset to ICV_NO_CHAR.
 * A character: store its inc, return the bytes taken (>= 1). Bytes that make no
 * character: return their count (>= 1), leave *inc alone. Illegal input: status
 * EILSEQ, return the length of the illegal sequence. Input ends inside a character:
 * status EINVAL, return 0. Private state lives in st->from_enc_udata.
 */
typedef size_t (*icv_read_fn)(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                              uint32_t *inc);

/*
 * Writer: writes the whole character and returns its byte count (>= 1), or writes
 * nothing, sets status E2BIG and returns 0 when the room is too small; no other failure.
 * Private state lives in st->to_enc_udata.
 */
typedef int (*icv_output_fn)(iconv_state *st, uint32_t inc, unsigned char *outbuf,
                             size_t outbytesleft);

/* Writes the bytes that return the output to its initial state; E2BIG when they do not fit. */
typedef int (*icv_output_reset_fn)(iconv_state *st, unsigned char *outbuf, size_t outbytesleft);

/* inc to at most ICV_PIVOT_MAX UCS-4 values: > 0 with values and byte length stored, <= 0 when illegal. */
typedef int (*icv_inc_to_ucs4_fn)(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc);

/* First UCS-4 value to one inc: stores it and returns 4, or stores nothing and returns 0. */
typedef int (*icv_ucs4_to_inc_fn)(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len);

/* 0..15 for a hexadecimal digit character of the encoding, -1 otherwise. */
typedef int (*icv_hex_value_fn)(uint32_t inc);

/*
 * Allocates the private block with malloc when *slot is null, then puts it into the
 * initial state. > 0 on success; <= 0 on failure with errno set (ENOMEM). Called at
 * open and at every reset.
 */
typedef int (*icv_init_udata_fn)(void **slot);

/* save: remember the private state; restore: go back to what save last remembered. */
typedef void (*icv_udata_fn)(void *udata);

/* Direct conversion: -1 illegal, 0 not representable, else one target inc stored at *out. */
typedef int (*icv_inc_to_inc_fn)(uint32_t *out, uint32_t inc);

/*
 * The outside transliteration function: fills out (room for 8 values), sets *out_len
 * to the bytes written; non-zero when out holds a transliteration.
 */
typedef int (*icv_translit_fn)(uint32_t *out, uint32_t *out_len, uint32_t *ucs4,
                               uint32_t ucs4_len);

/*
 * A pair's shortcut for runs of ordinary characters (optional; see convert_run in
 * iconv_state). Converts whole characters from *inbuf to *outbuf and advances the four
 * arguments past them, exactly as the per-character path would convert them one by one.
 */
typedef void (*icv_convert_run_fn)(iconv_state *st, const char **inbuf, size_t *inbytesleft,
                                   char **outbuf, size_t *outbytesleft);

/* One encoding: constant replacement data, then its table of operations. Optional members may be null. */
typedef struct encoding_desc {
    const uint32_t *non_id_chars;   /* replacement, as UCS-4 values that are also this encoding's incs */
    size_t non_id_chars_len;        /* in bytes */
    const uint32_t *non_id_prefix;  /* "NI--" as 4 incs */
    size_t non_id_prefix_len;       /* 16 */
    const uint32_t *illegal_prefix; /* "IL--" as 4 incs */
    size_t illegal_prefix_len;      /* 16 */
    icv_hex_value_fn hex_value;
    icv_init_udata_fn init_udata;     /* optional */
    icv_udata_fn save_udata;          /* optional */
    icv_udata_fn restore_udata;       /* optional */
    icv_read_fn read_char;
    icv_read_fn read_wchar;           /* optional; required when from_wchar */
    icv_output_fn output_char;
    icv_output_fn output_wchar;       /* optional; required when to_wchar */
    icv_output_reset_fn output_reset; /* optional */
    icv_inc_to_ucs4_fn inc_to_ucs4;
    icv_ucs4_to_inc_fn ucs4_to_inc;
} encoding_desc;

/* A composition table entry: seq_len (0..4) members stand for the composed code result. */
typedef struct compose_entry {
    uint32_t seq[4];
    uint32_t seq_len;
    uint32_t result;
} compose_entry;

/* A mapping table entry; tables are sorted strictly ascending by key. */
typedef struct code_pair {
    uint32_t key;
    uint32_t value;
} code_pair;

/* One open conversion. Allocated zero-filled; a pair binding sets from_enc and to_enc. */
struct iconv_state {
    int32_t status;       /* 0, E2BIG, EINVAL or EILSEQ for the current call */
    uint32_t flags;       /* BHV_* */
    size_t nonid_count;   /* input bytes of non-identical characters in this call */
    int from_wchar;       /* source read with read_wchar */
    int to_wchar;         /* target written with output_wchar */
    int trivial;          /* reported by CTL_GET_TRIVIAL only */
    const encoding_desc *from_enc;
    const encoding_desc *to_enc; /* may equal from_enc: incs are then copied */
    icv_translit_fn translit;
    icv_inc_to_inc_fn inc_to_inc; /* replaces the pivot through UCS-4 when set */
    void *from_enc_udata;
    void *to_enc_udata;
    void *translit_lib;
    int via_iconvstr;          /* one-shot string conversion */
    int compose_on_output;     /* 0: compose on input; 1: expand on output; else neither */
    const compose_entry *compose_tab;
    uint32_t compose_tab_len;
    uint32_t compose_buf[4];   /* source incs of a sequence being matched */
    uint32_t compose_buf_len;
    uint32_t hex_buf[6];       /* source incs of an unfinished escape */
    int32_t hex_buf_len;
    unsigned char raw_bytes[20]; /* raw bytes of the current character, when raw_len != 0 */
    uint32_t raw_len;
    /*
     * Optional, set by a pair binding that knows both encodings; null leaves every character
     * to the per-character path. The loop calls it at the start of a character while no
     * mode that looks at characters one at a time is in effect (escape restoration or held
     * escape characters, composition, inc_to_inc, a wide side, one descriptor on both sides,
     * saved raw bytes). It converts only characters that the per-character path would read,
     * convert, write and consume without any policy, leaving output, buffer arguments and
     * private states as that path would; it stops in front of any other character (illegal,
     * not representable, a NUL that ends a one-shot conversion, incomplete, no room for it),
     * or earlier, for that path to take. It never sets status, nonid_count or errno and
     * writes nothing beyond the characters it converts.
     */
    icv_convert_run_fn convert_run;
};

/* Creates the private blocks and loads the transliteration library; 1 on success, 0 on failure. */
ICV_EXPORT int _generic_iconv_open(iconv_state *st);

/* Releases the private blocks and the library handle; the caller frees st. */
ICV_EXPORT void _generic_iconv_close(iconv_state *st);

/* Converts (inbuf and *inbuf non-null) or resets and flushes; iconv(3) results and errno. */
ICV_EXPORT size_t _generic_iconv(iconv_state *st, const char **inbuf, size_t *inbytesleft,
                                 char **outbuf, size_t *outbytesleft);

#ifdef __cplusplus
}
#endif

#endif
