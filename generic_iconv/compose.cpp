// Composition of character sequences on input: the composition reader reports a sequence of
// the state's table as its one composed code. A sequence that the input cuts short is held
// in the state; a later call completes it, or writes its characters as ordinary characters
// when they turn out not to begin a sequence after all.
#include "generic_iconv/check.h"
#include "generic_iconv/engine.h"

#include <errno.h>

namespace {

constexpr uint32_t SEQ_MAX = sizeof(compose_entry::seq) / sizeof(uint32_t);
static_assert(sizeof(iconv_state::compose_buf) / sizeof(uint32_t) == SEQ_MAX);

// How one read-ahead of the composition reader ends.
enum class scan_end {
    first_error,   // the first read set status
    first_no_char, // the first read gave no character
    complete,      // compose_buf, with what was read, is a whole sequence of the table
    first_alone,   // the first character stands alone; what was read after it is not consumed
    hold,          // the input ended inside a possible sequence
};

struct scan_result {
    scan_end end;
    size_t bytes;     // the bytes the reader reports
    uint32_t inc;     // complete: the composed code; first_alone: the first character
    uint32_t seq_len; // hold: the number of characters to hold
};

// Reads characters at in and matches compose_buf, extended by each of them, against the
// table. Appends to compose_buf and counts compose_buf_len up; the caller sets the count
// it keeps. A later read's error is cleared: that character is read again on its own.
scan_result scan(iconv_state *st, const unsigned char *in, size_t left)
{
    const encoding_desc *from = st->from_enc;
    size_t used = 0;
    size_t first_bytes = 0;
    uint32_t first = ICV_NO_CHAR;

    for (bool is_first = true;; is_first = false) {
        uint32_t c = ICV_NO_CHAR;
        const size_t r = st->from_wchar ? from->read_wchar(st, in + used, left - used, &c)
                                        : from->read_char(st, in + used, left - used, &c);
        ICV_CHECK(r <= left - used);
        if (st->status != 0) {
            if (is_first)
                return {scan_end::first_error, r, ICV_NO_CHAR, 0};
            st->status = 0;
            return {scan_end::first_alone, first_bytes, first, 0};
        }
        ICV_CHECK(r > 0);
        used += r;
        if (c == ICV_NO_CHAR) {
            if (is_first)
                return {scan_end::first_no_char, r, ICV_NO_CHAR, 0};
            if (used == left)
                return {scan_end::hold, used, ICV_NO_CHAR, st->compose_buf_len};
            return {scan_end::first_alone, first_bytes, first, 0};
        }
        if (is_first) {
            first = c;
            first_bytes = r;
        }
        ICV_CHECK(st->compose_buf_len < SEQ_MAX);
        st->compose_buf[st->compose_buf_len++] = c;

        uint32_t result = 0;
        switch (compose_match(st, &result)) {
        case compose_result::complete:
            return {scan_end::complete, used, result, 0};
        case compose_result::none:
            return {scan_end::first_alone, first_bytes, first, 0};
        case compose_result::partial:
            if (used == left)
                return {scan_end::hold, used, ICV_NO_CHAR, st->compose_buf_len};
            break;
        }
    }
}

// Whether the held characters stay part of a sequence, given how a read-ahead over the
// next input ended: they are completed, or held further because the input ended again.
bool held_continue(const scan_result &s, size_t left)
{
    return s.end == scan_end::complete || s.end == scan_end::hold ||
           (s.end == scan_end::first_no_char && s.bytes == left);
}

} // namespace

compose_result compose_match(const iconv_state *st, uint32_t *result)
{
    const uint32_t buf_len = st->compose_buf_len;
    const uint32_t comp_len = st->compose_tab_len;
    ICV_CHECK_MSG(buf_len && comp_len && result, "buf_len && comp_len && inc");
    ICV_CHECK(buf_len <= SEQ_MAX && st->compose_tab != nullptr);

    for (uint32_t e = 0; e < comp_len; ++e) {
        const compose_entry &entry = st->compose_tab[e];
        ICV_CHECK(entry.seq_len <= SEQ_MAX);
        if (entry.seq_len < buf_len)
            continue;
        bool begins = true;
        for (uint32_t k = 0; k < buf_len && begins; ++k)
            begins = entry.seq[k] == st->compose_buf[k];
        if (!begins)
            continue;
        if (entry.seq_len > buf_len)
            return compose_result::partial;
        *result = entry.result;
        return compose_result::complete;
    }
    return compose_result::none;
}

size_t generic_read_compose_char(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                                 uint32_t *inc)
{
    const encoding_desc *from = st->from_enc;
    const uint32_t held = st->compose_buf_len;
    const scan_result s = scan(st, inbuf, inbytesleft);
    // Held characters that this input does not continue were written before the read.
    ICV_CHECK(held == 0 || held_continue(s, inbytesleft));

    switch (s.end) {
    case scan_end::first_error:
    case scan_end::first_no_char:
        st->compose_buf_len = held;
        if (s.bytes == inbytesleft && from->save_udata != nullptr)
            from->save_udata(st->from_enc_udata);
        break;
    case scan_end::complete:
    case scan_end::first_alone:
        st->compose_buf_len = 0;
        *inc = s.inc;
        break;
    case scan_end::hold:
        st->compose_buf_len = s.seq_len;
        if (from->save_udata != nullptr)
            from->save_udata(st->from_enc_udata);
        break;
    }
    return s.bytes;
}

held_compose settle_held_compose(iconv_state *st, const char *inbuf, size_t inbytesleft,
                                 char **outbuf, size_t *outbytesleft)
{
    const uint32_t held = st->compose_buf_len;
    ICV_CHECK(held > 0 && held < SEQ_MAX && inbytesleft > 0);

    if (st->compose_tab != nullptr && st->compose_on_output == 0) {
        const scan_result s = scan(st, reinterpret_cast<const unsigned char *>(inbuf), inbytesleft);
        st->compose_buf_len = held;
        st->status = 0; // an error of the first read is met again by the reader
        // The read-ahead is repeated by the reader, or the characters are read afresh.
        if (st->from_enc->restore_udata != nullptr)
            st->from_enc->restore_udata(st->from_enc_udata);
        if (held_continue(s, inbytesleft))
            return held_compose::continues;
    }

    // Not a sequence after all (or composition on input is off now): the held characters
    // are written as ordinary characters, all or nothing, before what follows.
    ICV_CHECK(st->from_enc != st->to_enc);
    uint32_t list[SEQ_MAX];
    size_t len = 0;
    incs_to_incs(st, list, &len, st->compose_buf, held * sizeof(uint32_t));
    generic_output_str(st, list, len, outbuf, outbytesleft);
    if (st->status == E2BIG)
        return held_compose::no_room;
    st->compose_buf_len = 0;
    return held_compose::written;
}
