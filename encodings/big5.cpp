// BIG5. The inc is the character's bytes packed big-endian; conversions to and from UCS-4
// are lookups in the mapping tables, and the wide-character side uses the dense numbering.
#include "encodings/big5.h"

#include "encodings/big5_bytes.h"
#include "encodings/big5_tables.h"
#include "encodings/encoding_common.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/check.h"
#include "modules/zh_TW.BIG5/dense_big5.h"

#include <errno.h>
#include <string.h>

namespace {

// Converts BIG5 between four forms: multibyte text, wide characters, UCS-4 and the inc that links
// them. The readers produce an inc from input, the output functions write one out, and the two
// UCS-4 functions translate it through sorted tables. Readers and writers return the number of
// bytes taken or written and report trouble in st->status, while the UCS-4 functions return 0 when
// there is no mapping. big5_desc gathers them for the framework.
constexpr unsigned char MSB = 0x80;

int big5_to_wc(wchar_t *wc, const unsigned char *mb, size_t len)
{
    return __mbtowc_dense_big5(nullptr, wc, reinterpret_cast<const char *>(mb), len);
}

int wc_to_big5(unsigned char *mb, wchar_t wc)
{
    return __wctomb_dense_big5(nullptr, reinterpret_cast<char *>(mb), wc);
}

// Bytes A4 40 give inc 0xA440 and return 2, while 41 gives 0x41 and returns 1. On an error *inc is
// not set.
size_t read_big5_char(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                      uint32_t *inc)
{
    ICV_CHECK_MSG(st != nullptr && inbuf != nullptr && inbytesleft != 0,
                  "st != NULL && inbuf != NULL && inbytesleft != 0");
    const unsigned char b0 = inbuf[0];
    if (b0 < MSB) {
        *inc = b0;
        return 1;
    }
    if (!big5_is_lead(b0)) {
        st->status = EILSEQ;
        return 1;
    }
    // Reached only with a valid lead byte, so a lone byte such as 0xFF is illegal, not incomplete.
    if (inbytesleft == 1) {
        st->status = EINVAL;
        return 0;
    }
    const unsigned char b1 = inbuf[1];
    if (!big5_is_trail(b1)) {
        // The rejected sequence includes the bad trail byte: A1 20 returns 2.
        st->status = EILSEQ;
        return 2;
    }
    *inc = (uint32_t{b0} << 8) | b1;
    return 2;
}

size_t read_big5_wchar(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                       uint32_t *inc)
{
    ICV_CHECK_MSG(st != nullptr && inbuf != nullptr && inbytesleft != 0,
                  "st != NULL && inbuf != NULL && inbytesleft != 0");
    if (inbytesleft < 4) {
        st->status = EINVAL;
        return 0;
    }
    wchar_t wc;
    // memcpy is used because inbuf need not be aligned for a wchar_t.
    memcpy(&wc, inbuf, sizeof(wc));
    // NUL is handled here so that it does not depend on the length wc_to_big5 gives for it; a
    // length of 0 is rejected below.
    if (wc == 0) {
        *inc = 0;
        return 4;
    }
    unsigned char mb[2];
    int len = wc_to_big5(mb, wc);
    if (len <= 0) {
        st->status = EILSEQ;
        return 4;
    }
    *inc = mb_to_inc(mb, static_cast<size_t>(len));
    return 4;
}

int output_big5_char(iconv_state *st, uint32_t inc, unsigned char *outbuf, size_t outbytesleft)
{
    unsigned char mb[4];
    size_t len;
    inc_to_mb(mb, &len, inc);
    // The length is checked before copying, so on E2BIG no part of the character is written.
    if (len > outbytesleft) {
        st->status = E2BIG;
        return 0;
    }
    memcpy(outbuf, mb, len);
    return static_cast<int>(len);
}

int output_big5_wchar(iconv_state *st, uint32_t inc, unsigned char *outbuf, size_t outbytesleft)
{
    if (outbytesleft < 4) {
        st->status = E2BIG;
        return 0;
    }
    unsigned char mb[4];
    size_t len;
    inc_to_mb(mb, &len, inc);
    // An inc that is no BIG5 code gets the all-ones wide character, never an unset one.
    wchar_t wc = static_cast<wchar_t>(-1);
    // Longer codes never reach the lookup. A failed lookup was given the address of wc and may
    // have changed it, hence the second assignment.
    if (len > 2 || big5_to_wc(&wc, mb, len) < 0)
        wc = static_cast<wchar_t>(-1);
    memcpy(outbuf, &wc, sizeof(wc));
    return 4;
}

int big5_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    unsigned char mb[4];
    size_t len;
    inc_to_mb(mb, &len, inc);
    // A single byte must be ASCII, since it is returned as its own value without a table lookup.
    ICV_CHECK_MSG((len == 1 && mb[0] < MSB) || len == 2,
                  "mb && (len == 1 && *mb < MSB) || len == 2");
    uint32_t value = mb[0];
    if (len == 2) {
        int i = binsearch(inc, big5_unicode_tab, BIG5_UNICODE_TAB_LEN);
        if (i < 0)
            return 0;
        value = big5_unicode_tab[i].value;
    }
    ucs4[0] = value;
    *ucs4_len = sizeof(uint32_t);
    return static_cast<int>(sizeof(uint32_t));
}

// Only the first value is read. ASCII maps to itself; other values need an entry in
// unicode_big5_tab, which binsearch requires to be sorted by its key.
int ucs4_to_big5_inc(uint32_t *inc, const uint32_t *ucs4, size_t)
{
    const uint32_t u = ucs4[0];
    if (u < MSB) {
        inc[0] = u;
        return static_cast<int>(sizeof(uint32_t));
    }
    int i = binsearch(u, unicode_big5_tab, UNICODE_BIG5_TAB_LEN);
    if (i < 0)
        return 0;
    const uint32_t code = unicode_big5_tab[i].value;
    // The table packs the lead byte above the trail byte: 0xA440 splits into A4 and 40.
    const unsigned char mb[2] = {static_cast<unsigned char>(code >> 8),
                                 static_cast<unsigned char>(code)};
    inc[0] = mb_to_inc(mb, 2);
    return static_cast<int>(sizeof(uint32_t));
}

} // namespace

// The initialisers are positional and must follow the member order of encoding_desc. The hooks are
// null because BIG5 has no shift state to set up, save or reset.
extern "C" ICV_EXPORT const encoding_desc big5_desc = {
    GENERIC_UCS4_REPLACEMENT_DATA,
    ascii_hex_to_int,
    nullptr, // init_udata
    nullptr, // save_udata
    nullptr, // restore_udata
    read_big5_char,
    read_big5_wchar,
    output_big5_char,
    output_big5_wchar,
    nullptr, // output_reset
    big5_inc_to_ucs4,
    ucs4_to_big5_inc,
};
