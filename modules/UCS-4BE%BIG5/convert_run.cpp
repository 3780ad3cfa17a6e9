// UCS-4BE to BIG5 without the per-character path: blocks of ASCII 16 characters at a time,
// and text that mixes ASCII and double-byte characters through the direct index without a
// branch between the two kinds; no indirect call. It stops in front of anything that path
// would treat otherwise than read, convert, write and consume: a value without a code
// (non-identical or illegal, the byte-order mark too), a NUL (which that path writes or,
// in a one-shot string conversion, stops at), an incomplete character, too little room.
#include "modules/UCS-4BE%BIG5/convert_run.h"

#include "encodings/ascii_run.h"
#include "encodings/big5.h"
#include "encodings/big5_index.h"
#include "encodings/ucs4be.h"
#include "encodings/ucs4be_state.h"
#include "generic_iconv/check.h"

#include <string.h>

namespace {

// Characters the mixed loop converts between two attempts at a block of ASCII.
constexpr size_t CHUNK = 16;

inline uint32_t load_be32(const unsigned char *p)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return __builtin_bswap32(v);
}

// Converts up to count characters while each has a code in the index, into out, which has
// room for two bytes per character. Returns the characters converted and stores the bytes
// written. The two kinds are told apart by arithmetic, not branches, since which comes next
// is not predictable in real text: a two-byte code stores its lead and then its trail byte
// after it; a one-byte code stores 0 and then overwrites it with the byte, in place.
size_t mixed_run(const unsigned char *in, size_t count, unsigned char *out, size_t *written)
{
    unsigned char *o = out;
    size_t i = 0;
    for (; i < count; ++i) {
        const uint32_t code = big5_index_lookup(load_be32(in + 4 * i));
        if (code == 0)
            break;
        const size_t one = code < 0x100;
        o[0] = static_cast<unsigned char>(code >> 8);
        o[1 - one] = static_cast<unsigned char>(code);
        o += 2 - one;
    }
    *written = static_cast<size_t>(o - out);
    return i;
}

} // namespace

void ucs4be_big5_convert_run(iconv_state *st, const char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft)
{
    ICV_CHECK(st->from_enc == &ucs4be_desc && st->to_enc == &big5_desc);
    const unsigned char *const start = reinterpret_cast<const unsigned char *>(*inbuf);
    const unsigned char *in = start;
    const unsigned char *const in_end = start + (*inbytesleft & ~size_t{3});
    unsigned char *out = reinterpret_cast<unsigned char *>(*outbuf);
    unsigned char *const out_end = out + *outbytesleft;
    // Outside a one-shot string conversion a NUL in a block of ASCII is written as the
    // byte 00, as the per-character path writes it.
    const bool nul_ends = st->via_iconvstr != 0;

    for (;;) {
        const size_t chars = static_cast<size_t>(in_end - in) / 4;
        const size_t room = static_cast<size_t>(out_end - out);
        // Characters that fit even at two bytes each.
        const size_t fit = chars < room / 2 ? chars : room / 2;
        if (fit == 0)
            break;
        const size_t ascii = ucs4be_ascii_blocks(in, fit, out, nul_ends);
        if (ascii != 0) {
            in += 4 * ascii;
            out += ascii;
            continue;
        }
        const size_t count = fit < CHUNK ? fit : CHUNK;
        size_t written;
        const size_t n = mixed_run(in, count, out, &written);
        in += 4 * n;
        out += written;
        if (n < count)
            break; // a character for the per-character path
    }
    // With one byte of room left, an ASCII character still fits.
    if (in < in_end && out_end - out == 1) {
        const uint32_t code = big5_index_lookup(load_be32(in));
        if (code != 0 && code < 0x100) {
            *out++ = static_cast<unsigned char>(code);
            in += 4;
        }
    }

    if (in == start)
        return;
    ucs4be_note_read(st->from_enc_udata, start);
    *inbuf = reinterpret_cast<const char *>(in);
    *inbytesleft -= static_cast<size_t>(in - start);
    *outbuf = reinterpret_cast<char *>(out);
    *outbytesleft = static_cast<size_t>(out_end - out);
}
