// The conversion call without input: flush what the engine holds, write the target's
// reset sequence, and put both encodings back into their initial state.
#include "generic_iconv/check.h"
#include "generic_iconv/engine.h"

#include <errno.h>

namespace {

// Writes held source incs as ordinary characters; false (errno E2BIG) when they do not fit.
bool flush_held(iconv_state *st, const uint32_t *held, size_t count, char **outbuf,
                size_t *outbytesleft)
{
    // Six elements cover the longest list passed in, a full hex_buf, at one target inc for each
    // held inc.
    uint32_t list[6];
    size_t len = count * sizeof(uint32_t);
    const uint32_t *out = held;
    // With the same code set on both sides, the held incs already are target incs and are written
    // from where they lie.
    if (st->from_enc != st->to_enc) {
        incs_to_incs(st, list, &len, held, count * sizeof(uint32_t));
        out = list;
    }
    generic_output_str(st, out, len, outbuf, outbytesleft);
    if (st->status == E2BIG) {
        errno = E2BIG;
        return false;
    }
    return true;
}

} // namespace

size_t generic_iconv_reset(iconv_state *st, char **outbuf, size_t *outbytesleft)
{
    const encoding_desc *from = st->from_enc;
    const encoding_desc *to = st->to_enc;
    const size_t failed = static_cast<size_t>(-1);

    // flush_held reads E2BIG from the status, so a value left by an earlier call would look like a
    // failure.
    st->status = 0;
    if (outbuf != nullptr && *outbuf != nullptr) {
        if (from->restore_udata != nullptr)
            from->restore_udata(st->from_enc_udata);

        // Each count is zeroed only once its incs are written. After E2BIG the caller can repeat
        // the call with more room: what was flushed is not written twice, and what was not is
        // still held.
        if (st->hex_buf_len != 0) {
            ICV_CHECK(st->hex_buf_len > 0 && st->hex_buf_len <= 6);
            if (!flush_held(st, st->hex_buf, static_cast<size_t>(st->hex_buf_len), outbuf,
                            outbytesleft))
                return failed;
            st->hex_buf_len = 0;
        }
        if (st->compose_buf_len != 0) {
            // Composition is held only between different code sets, so this flush goes through
            // incs_to_incs.
            ICV_CHECK(st->from_enc != st->to_enc);
            ICV_CHECK(st->compose_buf_len <= 4);
            if (!flush_held(st, st->compose_buf, st->compose_buf_len, outbuf, outbytesleft))
                return failed;
            st->compose_buf_len = 0;
        }
        if (to->output_reset != nullptr) {
            int w = to->output_reset(st, reinterpret_cast<unsigned char *>(*outbuf), *outbytesleft);
            // Here too the status decides about failure; a result of 0 just means there was no
            // sequence to write.
            if (st->status == E2BIG) {
                errno = E2BIG;
                return failed;
            }
            if (w > 0) {
                ICV_CHECK(static_cast<size_t>(w) <= *outbytesleft);
                *outbuf += w;
                *outbytesleft -= static_cast<size_t>(w);
            }
        }
    }
    st->status = 0;
    // Reached only when everything was written. An early return above leaves the encodings' state
    // alone, which the repeated call needs to write the right reset sequence.
    if (from->init_udata != nullptr)
        (void)from->init_udata(&st->from_enc_udata);
    if (to->init_udata != nullptr)
        (void)to->init_udata(&st->to_enc_udata);
    return 0;
}
