// UCS-4 big-endian. The inc is the code point. A byte-order mark is consumed without
// producing a character; the byte order is always big-endian and no mark is written.
#include "encodings/ucs4be.h"

#include "encodings/ucs4be_state.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/check.h"

#include <errno.h>
#include <stdlib.h>

namespace {

// Private state: bits 0-11 of the word hold three 4-bit fields.
struct unicode_udata {
    uint32_t word;
};

constexpr uint32_t ENDIANNESS_ASSIGNED = 0x00F; // 0: byte order not settled since (re)init
constexpr uint32_t LITTLE_ENDIAN_FIELD = 0x0F0; // 0: big-endian
constexpr uint32_t BOM_HANDLED = 0xF00;         // non-zero: no mark to write
constexpr uint32_t FIELDS = ENDIANNESS_ASSIGNED | LITTLE_ENDIAN_FIELD | BOM_HANDLED;
constexpr uint32_t SETTLED = 0x101; // assigned, big-endian, mark handled

void assign_endianness(uint32_t *word)
{
    *word = (*word & ~FIELDS) | SETTLED;
}

// The input never overrides big-endian order.
void detect_endianness(uint32_t *, const unsigned char *) {}

void set_endianness(uint32_t *word, const unsigned char *inbuf)
{
    assign_endianness(word);
    detect_endianness(word, inbuf);
}

int init_unicode_udata(void **slot)
{
    if (*slot == nullptr) {
        *slot = calloc(1, sizeof(unicode_udata));
        if (*slot == nullptr) {
            errno = ENOMEM;
            return -1;
        }
    }
    static_cast<unicode_udata *>(*slot)->word &= ~FIELDS;
    return 1;
}

size_t read_ucs4_char(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                      uint32_t *inc)
{
    ICV_CHECK_MSG(st != nullptr && inbuf != nullptr && inbytesleft != 0,
                  "st != NULL && inbuf != NULL && inbytesleft != 0");
    if (inbytesleft < 4) {
        st->status = EINVAL;
        return 0;
    }
    ucs4be_note_read(st->from_enc_udata, inbuf);

    uint32_t v = (uint32_t{inbuf[0]} << 24) | (uint32_t{inbuf[1]} << 16) |
                 (uint32_t{inbuf[2]} << 8) | inbuf[3];
    if (v == 0xFEFF)
        *inc = ICV_NO_CHAR;
    else if (v == 0xFFFE || v == 0xFFFF || v > 0x7FFFFFFF || (v >= 0xD800 && v <= 0xDFFF))
        st->status = EILSEQ;
    else
        *inc = v;
    return 4;
}

int output_ucs4_char(iconv_state *st, uint32_t inc, unsigned char *outbuf, size_t outbytesleft)
{
    auto *ud = static_cast<unicode_udata *>(st->to_enc_udata);
    if (ud != nullptr && (ud->word & ENDIANNESS_ASSIGNED) == 0)
        assign_endianness(&ud->word);
    if (outbytesleft < 4) {
        st->status = E2BIG;
        return 0;
    }
    outbuf[0] = static_cast<unsigned char>(inc >> 24);
    outbuf[1] = static_cast<unsigned char>(inc >> 16);
    outbuf[2] = static_cast<unsigned char>(inc >> 8);
    outbuf[3] = static_cast<unsigned char>(inc);
    return 4;
}

} // namespace

void ucs4be_note_read(void *udata, const unsigned char *inbuf)
{
    auto *ud = static_cast<unicode_udata *>(udata);
    if (ud != nullptr && (ud->word & ENDIANNESS_ASSIGNED) == 0)
        set_endianness(&ud->word, inbuf);
}

extern "C" ICV_EXPORT const encoding_desc ucs4be_desc = {
    GENERIC_UCS4_REPLACEMENT_DATA,
    ascii_hex_to_int,
    init_unicode_udata,
    nullptr, // save_udata
    nullptr, // restore_udata
    read_ucs4_char,
    nullptr, // read_wchar
    output_ucs4_char,
    nullptr, // output_wchar
    nullptr, // output_reset
    dummy_inc_to_ucs4,
    dummy_ucs4_to_inc,
};
