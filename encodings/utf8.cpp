// UTF-8. The inc is the code point. Overlong forms, surrogates, values above U+10FFFF and
// sequences cut short are illegal. The illegal unit is the longest prefix of a well-formed
// sequence, at least one byte: the byte that breaks a sequence is not part of the error
// and is read again as the start of the next character, so a policy that drops or
// replaces the error never swallows a character that follows it.
#include "encodings/utf8.h"

#include "encodings/ucs_common.h"
#include "generic_iconv/check.h"

#include <errno.h>

namespace {

constexpr uint32_t MAX_SCALAR = 0x10FFFF;

constexpr bool is_scalar(uint32_t u)
{
    return u <= MAX_SCALAR && !(u >= 0xD800 && u <= 0xDFFF);
}

// What a first byte starts: the sequence length (0: the byte starts nothing) and the
// range allowed for the second byte, which is narrower than 80-BF after E0 and F0
// (overlong forms), ED (surrogates) and F4 (values above U+10FFFF).
struct lead_info {
    unsigned char len;
    unsigned char lo;
    unsigned char hi;
};

constexpr lead_info lead(unsigned char b)
{
    if (b < 0x80)
        return {1, 0, 0};
    if (b < 0xC2) // a continuation byte, or C0/C1, which only start overlong forms
        return {0, 0, 0};
    if (b < 0xE0)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b < 0xF0)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b < 0xF4)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

static_assert(lead(0xC2).len == 2 && lead(0xE0).lo == 0xA0 && lead(0xED).hi == 0x9F);
static_assert(lead(0xF4).hi == 0x8F && lead(0xF5).len == 0 && lead(0xC1).len == 0);

size_t read_utf8_char(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                      uint32_t *inc)
{
    ICV_CHECK_MSG(st != nullptr && inbuf != nullptr && inbytesleft != 0,
                  "st != NULL && inbuf != NULL && inbytesleft != 0");
    const unsigned char b0 = inbuf[0];
    const lead_info li = lead(b0);
    if (li.len == 1) {
        *inc = b0;
        return 1;
    }
    if (li.len == 0) {
        st->status = EILSEQ;
        return 1;
    }
    uint32_t u = b0 & (0x7Fu >> li.len);
    for (size_t i = 1; i < li.len; ++i) {
        // Every byte so far is a proper start of a character: the input ends inside it.
        if (i == inbytesleft) {
            st->status = EINVAL;
            return 0;
        }
        const unsigned char b = inbuf[i];
        const unsigned char lo = i == 1 ? li.lo : 0x80;
        const unsigned char hi = i == 1 ? li.hi : 0xBF;
        if (b < lo || b > hi) {
            st->status = EILSEQ;
            return i;
        }
        u = (u << 6) | (b & 0x3Fu);
    }
    *inc = u;
    return li.len;
}

int output_utf8_char(iconv_state *st, uint32_t inc, unsigned char *outbuf, size_t outbytesleft)
{
    // Every inc that reaches the writer came from ucs4_to_utf8_inc, the UTF-8 reader, or
    // the ASCII replacement and escape characters.
    ICV_CHECK(is_scalar(inc));
    const size_t n = inc < 0x80 ? 1 : inc < 0x800 ? 2 : inc < 0x10000 ? 3 : 4;
    if (n > outbytesleft) {
        st->status = E2BIG;
        return 0;
    }
    if (n == 1) {
        outbuf[0] = static_cast<unsigned char>(inc);
        return 1;
    }
    // Continuation bytes from the last, then the lead with its length marker.
    for (size_t i = n - 1; i > 0; --i) {
        outbuf[i] = static_cast<unsigned char>(0x80 | (inc & 0x3F));
        inc >>= 6;
    }
    const unsigned char marker = static_cast<unsigned char>(0xFF00u >> n);
    outbuf[0] = static_cast<unsigned char>(marker | inc);
    return static_cast<int>(n);
}

// The first value as an inc when UTF-8 can hold it; the length is not read.
int ucs4_to_utf8_inc(uint32_t *inc, const uint32_t *ucs4, size_t)
{
    if (!is_scalar(ucs4[0]))
        return 0;
    inc[0] = ucs4[0];
    return static_cast<int>(sizeof(uint32_t));
}

} // namespace

extern "C" ICV_EXPORT const encoding_desc utf8_desc = {
    GENERIC_UCS4_REPLACEMENT_DATA,
    ascii_hex_to_int,
    nullptr, // init_udata: stateless
    nullptr, // save_udata
    nullptr, // restore_udata
    read_utf8_char,
    nullptr, // read_wchar
    output_utf8_char,
    nullptr, // output_wchar
    nullptr, // output_reset
    dummy_inc_to_ucs4,
    ucs4_to_utf8_inc,
};
