// Hexadecimal escape restoration: at the start of a character, six source characters of the
// form "IL--hh" or "NI--hh" are replaced by the one byte hh, written to the output as it is.
// The characters of an escape that the input cuts short are held in the state until a later
// call completes them, gives them up (they are then written as ordinary characters) or a
// flush writes them.
#include "generic_iconv/check.h"
#include "generic_iconv/engine.h"

#include <errno.h>

namespace {

constexpr int32_t ESCAPE_CHARS = 6;
constexpr int32_t PREFIX_CHARS = 4;
static_assert(sizeof(iconv_state::hex_buf) / sizeof(uint32_t) == ESCAPE_CHARS);

// The prefix a candidate starting with `first` follows, or null when no enabled prefix
// starts with it. The illegal-input prefix wins when both would.
const uint32_t *select_prefix(const iconv_state *st, uint32_t first)
{
    const encoding_desc *from = st->from_enc;
    if ((st->flags & BHV_UNHEX_ILLEGAL) != 0 && from->illegal_prefix[0] == first)
        return from->illegal_prefix;
    if ((st->flags & BHV_UNHEX_NON_ID) != 0 && from->non_id_prefix[0] == first)
        return from->non_id_prefix;
    return nullptr;
}

// Writes the first count held characters as ordinary characters, all or nothing, and
// drops them from what is held. False with status E2BIG, and nothing changed, when they do
// not fit.
bool write_held(iconv_state *st, int32_t count, char **outbuf, size_t *outbytesleft)
{
    ICV_CHECK(count >= 0 && count <= st->hex_buf_len);
    const size_t held_len = static_cast<size_t>(count) * sizeof(uint32_t);
    uint32_t list[ESCAPE_CHARS];
    const uint32_t *out = st->hex_buf;
    size_t len = held_len;
    if (st->from_enc != st->to_enc) {
        incs_to_incs(st, list, &len, st->hex_buf, held_len);
        out = list;
    }
    generic_output_str(st, out, len, outbuf, outbytesleft);
    if (st->status == E2BIG)
        return false;
    st->hex_buf_len -= count;
    for (int32_t k = 0; k < st->hex_buf_len; ++k)
        st->hex_buf[k] = st->hex_buf[k + count];
    return true;
}

// The byte two accepted digit characters stand for.
unsigned char to_decimal(const iconv_state *st, uint32_t high, uint32_t low)
{
    const int i0 = st->from_enc->hex_value(high);
    const int i1 = st->from_enc->hex_value(low);
    ICV_CHECK_MSG(i0 != -1 && i1 != -1, "i0 != -1 && i1 != -1");
    return static_cast<unsigned char>(i0 * 16 + i1);
}

// Whether c can stand at position i of a candidate that follows prefix.
bool accepts(const iconv_state *st, const uint32_t *prefix, int32_t i, uint32_t c)
{
    if (i < PREFIX_CHARS)
        return c == prefix[i];
    return st->from_enc->hex_value(c) != -1;
}

enum class candidate_end { fails, complete, input_ends };

// One escape candidate: some held characters, then characters read at the input.
struct candidate {
    candidate_end end;
    uint32_t chars[ESCAPE_CHARS];
    int32_t len;
    const unsigned char *pos; // the input after the characters read and accepted
    size_t src_len;           // the bytes left there
};

// Examines held characters followed by characters read at in as one escape. A reader's
// error or an incomplete character ends the candidate; status is then left for the caller.
candidate examine(iconv_state *st, const uint32_t *held, int32_t count, const unsigned char *in,
                  size_t left)
{
    const encoding_desc *from = st->from_enc;
    candidate c{candidate_end::fails, {}, 0, in, left};
    const uint32_t *prefix = nullptr;

    auto accept = [&](uint32_t ch) {
        if (c.len == 0)
            prefix = select_prefix(st, ch);
        if (prefix == nullptr || !accepts(st, prefix, c.len, ch))
            return false;
        c.chars[c.len++] = ch;
        return true;
    };

    for (int32_t k = 0; k < count; ++k)
        if (!accept(held[k]))
            return c;
    while (c.len < ESCAPE_CHARS && c.src_len > 0) {
        uint32_t ch = ICV_NO_CHAR;
        const size_t r = st->from_wchar ? from->read_wchar(st, c.pos, c.src_len, &ch)
                                        : from->read_char(st, c.pos, c.src_len, &ch);
        if (st->status != 0 || r == 0 || !accept(ch))
            return c;
        ICV_CHECK(r <= c.src_len);
        c.pos += r;
        c.src_len -= r;
    }
    if (c.len == ESCAPE_CHARS) {
        c.end = candidate_end::complete;
    } else {
        ICV_CHECK_MSG(c.src_len == 0, "src_len == 0");
        c.end = candidate_end::input_ends;
    }
    return c;
}

} // namespace

hex_outcome restore_hex_escape(iconv_state *st, const char **inbuf, size_t *inbytesleft,
                               char **outbuf, size_t *outbytesleft)
{
    const encoding_desc *from = st->from_enc;
    const int32_t held = st->hex_buf_len;
    ICV_CHECK(held >= 0 && held < ESCAPE_CHARS);

    // As within one call, a candidate that fails gives up only its first character: the
    // next one is examined as the start of an escape. Held characters given up so are
    // ordinary characters; the first one of this call's input given up is read as one.
    // With restoration switched off since they were held, every held character is given up.
    const unsigned char *in = reinterpret_cast<const unsigned char *>(*inbuf);
    int32_t given_up = 0;
    candidate c;
    for (;;) {
        c = examine(st, st->hex_buf + given_up, held - given_up, in, *inbytesleft);
        if (c.end != candidate_end::fails)
            break;
        // The lookahead's reads are done again: by the next examination or by the reader.
        st->status = 0;
        if (from->restore_udata != nullptr)
            from->restore_udata(st->from_enc_udata);
        if (given_up == held)
            break;
        ++given_up;
    }

    if (given_up > 0 && !write_held(st, given_up, outbuf, outbytesleft))
        return hex_outcome::no_room;
    if (c.end == candidate_end::fails) {
        ICV_CHECK(st->hex_buf_len == 0);
        return hex_outcome::no_escape;
    }
    if (*outbytesleft == 0) {
        // The ordinary characters took the last room; the rest waits for the next call,
        // with what is still held.
        if (from->restore_udata != nullptr)
            from->restore_udata(st->from_enc_udata);
        return hex_outcome::no_escape;
    }

    if (c.end == candidate_end::complete) {
        // Room for the byte: the step starts with room, and what it wrote before left some.
        **outbuf = static_cast<char>(to_decimal(st, c.chars[4], c.chars[5]));
        ++*outbuf;
        --*outbytesleft;
        st->hex_buf_len = 0;
    } else {
        // The input ended inside the candidate: all of it is consumed and held.
        for (int32_t k = 0; k < c.len; ++k)
            st->hex_buf[k] = c.chars[k];
        st->hex_buf_len = c.len;
    }
    *inbuf = reinterpret_cast<const char *>(c.pos);
    *inbytesleft = c.src_len;
    return c.end == candidate_end::complete ? hex_outcome::restored : hex_outcome::pending;
}
