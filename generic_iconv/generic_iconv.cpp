// The conversion loop: one source character at a time, through UCS-4 (or the state's
// direct converter) into a list of target incs written all-or-nothing; a character's input
// is consumed only after its output was written.
#include "generic_iconv/check.h"
#include "generic_iconv/engine.h"

#include <errno.h>
#include <string.h>

namespace {

constexpr uint32_t UNHEX_FLAGS = BHV_UNHEX_ILLEGAL | BHV_UNHEX_NON_ID;

// Reads one character with the reader the state selects.
size_t read_one(iconv_state *st, const unsigned char *pos, size_t left, uint32_t *inc)
{
    if (st->compose_tab != nullptr && st->compose_on_output == 0)
        return generic_read_compose_char(st, pos, left, inc);
    if (st->from_wchar)
        return st->from_enc->read_wchar(st, pos, left, inc);
    return st->from_enc->read_char(st, pos, left, inc);
}

// Converts one read inc into the target list. Returns false when the character is
// illegal and no policy handled it (status is then EILSEQ).
bool convert_inc(iconv_state *st, uint32_t inc, const unsigned char *pos, size_t n, uint32_t *list,
                 size_t *list_len)
{
    const encoding_desc *from = st->from_enc;
    uint32_t pivot[ICV_PIVOT_MAX];
    size_t pivot_len = 0;

    if (from == st->to_enc) {
        list[0] = inc;
        *list_len = sizeof(uint32_t);
        return true;
    }
    if (st->inc_to_inc != nullptr) {
        int r = st->inc_to_inc(list, inc);
        if (r == -1)
            return apply_illegal_policy(st, list, list_len, pos, n);
        if (r == 0) {
            // Only the UCS-4 form is wanted here; a failed conversion leaves it empty.
            if (from->inc_to_ucs4(pivot, &pivot_len, inc) <= 0)
                pivot_len = 0;
            ICV_CHECK(pivot_len <= sizeof(pivot));
            process_non_identical(st, list, list_len, pos, n, pivot, pivot_len);
            return true;
        }
        *list_len = sizeof(uint32_t);
        return true;
    }
    if (from->inc_to_ucs4(pivot, &pivot_len, inc) <= 0)
        return apply_illegal_policy(st, list, list_len, pos, n);
    ICV_CHECK(pivot_len >= sizeof(uint32_t) && pivot_len <= sizeof(pivot));
    int r = st->to_enc->ucs4_to_inc(list, pivot, pivot_len);
    if (r > 0) {
        *list_len = static_cast<size_t>(r);
        ICV_CHECK(*list_len <= ICV_LIST_MAX * sizeof(uint32_t));
        return true;
    }
    process_non_identical(st, list, list_len, pos, n, pivot, pivot_len);
    return true;
}

void consume(iconv_state *st, const char **inbuf, size_t *inbytesleft, size_t n)
{
    st->raw_len = 0;
    *inbuf += n;
    *inbytesleft -= n;
}

} // namespace

extern "C" ICV_EXPORT size_t _generic_iconv(iconv_state *st, const char **inbuf,
                                            size_t *inbytesleft, char **outbuf,
                                            size_t *outbytesleft)
{
    if (st == nullptr) {
        errno = EBADF;
        return static_cast<size_t>(-1);
    }
    if (inbuf == nullptr || *inbuf == nullptr)
        return generic_iconv_reset(st, outbuf, outbytesleft);

    st->nonid_count = 0;
    st->status = 0;
    errno = 0;

    const encoding_desc *from = st->from_enc;
    uint32_t list[ICV_LIST_MAX];

    // Composition characters held from an earlier call, while the character the reader
    // completes with them is not yet consumed.
    uint32_t held_seq[sizeof(st->compose_buf) / sizeof(uint32_t)];
    uint32_t held_seq_len = 0;
    const char *held_seq_at = nullptr;

    while (*inbytesleft > 0 && *outbytesleft > 0) {
        // A pair's shortcut may take a run of ordinary characters first.
        run_convert_shortcut(st, inbuf, inbytesleft, outbuf, outbytesleft);
        if (*inbytesleft == 0 || *outbytesleft == 0)
            break;

        const unsigned char *pos = reinterpret_cast<const unsigned char *>(*inbuf);
        uint32_t inc = ICV_NO_CHAR;
        size_t list_len = 0;

        if (from->save_udata != nullptr)
            from->save_udata(st->from_enc_udata);

        // A sequence held from an earlier call either goes on in this input, and this
        // character step continues the one that began there (whose escape lookahead is
        // done), or its characters are written before anything of this input.
        bool continues_held = false;
        if (st->compose_buf_len != 0) {
            ICV_CHECK(st->hex_buf_len == 0);
            held_compose c = settle_held_compose(st, *inbuf, *inbytesleft, outbuf, outbytesleft);
            if (c == held_compose::no_room)
                break;
            if (c == held_compose::written && *outbytesleft == 0)
                break;
            continues_held = c == held_compose::continues;
        }

        if (!continues_held && ((st->flags & UNHEX_FLAGS) != 0 || st->hex_buf_len != 0)) {
            hex_outcome h = restore_hex_escape(st, inbuf, inbytesleft, outbuf, outbytesleft);
            if (h == hex_outcome::restored)
                continue;
            if (h == hex_outcome::pending || h == hex_outcome::no_room)
                break;
            // Writing held characters may have used the last of the room.
            if (*outbytesleft == 0)
                break;
        }

        if (continues_held) {
            held_seq_len = st->compose_buf_len;
            memcpy(held_seq, st->compose_buf, sizeof(held_seq));
            held_seq_at = *inbuf;
        }
        size_t n = read_one(st, pos, *inbytesleft, &inc);
        ICV_CHECK(n <= *inbytesleft);

        if (st->status != 0) {
            // The reader found an error. Illegal input, and an incomplete final character
            // of a one-shot string conversion, go to the illegal-input policy.
            int reader_status = st->status;
            if (reader_status != EILSEQ && !(reader_status == EINVAL && st->via_iconvstr))
                break;
            if (!apply_illegal_policy(st, list, &list_len, pos, n))
                break;
            generic_output_str(st, list, list_len, outbuf, outbytesleft);
            if (st->status == E2BIG)
                break;
            if (reader_status == EINVAL)
                n = *inbytesleft;
            ICV_CHECK(n > 0);
            consume(st, inbuf, inbytesleft, n);
            continue;
        }
        ICV_CHECK(n > 0);

        if (inc == 0) {
            if (st->via_iconvstr) {
                if ((st->flags & BHV_SKIP_NUL) == 0)
                    break; // the NUL and what follows stay unconsumed
            } else {
                list[0] = 0;
                list_len = sizeof(uint32_t);
            }
        } else if (inc == ICV_NO_CHAR) {
            *inbuf += n;
            *inbytesleft -= n;
            continue;
        } else if (!convert_inc(st, inc, pos, n, list, &list_len)) {
            break;
        }

        generic_output_str(st, list, list_len, outbuf, outbytesleft);
        if (st->status == E2BIG)
            break;
        consume(st, inbuf, inbytesleft, n);
    }

    // The reader released held characters into a character that was not consumed: they
    // are held again, so that a later call reads that character with them once more.
    if (held_seq_at != nullptr && *inbuf == held_seq_at) {
        memcpy(st->compose_buf, held_seq, sizeof(held_seq));
        st->compose_buf_len = held_seq_len;
    }

    if (st->status != 0) {
        if (from->restore_udata != nullptr)
            from->restore_udata(st->from_enc_udata);
        errno = st->status;
        return static_cast<size_t>(-1);
    }
    if (*inbytesleft > 0 && *outbytesleft == 0) {
        st->status = E2BIG;
        errno = E2BIG;
        return static_cast<size_t>(-1);
    }
    return st->nonid_count;
}
