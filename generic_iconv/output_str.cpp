// Code-list output: a list of target incs is written whole or not at all; held source incs
// are turned into target incs before they are written.
#include "generic_iconv/check.h"
#include "generic_iconv/engine.h"

#include <errno.h>

namespace {

// The members a composed code stands for, or none when the table has no entry for it.
const compose_entry *find_composed(const iconv_state *st, uint32_t code)
{
    // A linear scan on result, so the table need not be ordered by composed code. If two entries
    // shared a result, the first would be used.
    for (uint32_t i = 0; i < st->compose_tab_len; ++i)
        if (st->compose_tab[i].result == code)
            return &st->compose_tab[i];
    return nullptr;
}

} // namespace

// Returns nothing: callers look for E2BIG in st->status afterwards. The status is not cleared
// here, so a caller has to clear it first, as generic_iconv_reset does. len counts bytes, not
// elements.
void generic_output_str(iconv_state *st, const uint32_t *list, size_t len, char **outbuf,
                        size_t *outbytesleft)
{
    const encoding_desc *to = st->to_enc;
    if (to->save_udata != nullptr)
        to->save_udata(st->to_enc_udata);

    // The starting position and room are kept because elements are written one by one. If a later
    // one does not fit, the cursor goes back to here and the bytes already stored no longer count
    // as output.
    char *const start = *outbuf;
    const size_t room = *outbytesleft;
    const icv_output_fn write = st->to_wchar ? to->output_wchar : to->output_char;
    const bool expand = st->compose_tab != nullptr && st->compose_on_output == 1;

    for (size_t i = 0; i < len / sizeof(uint32_t); ++i) {
        const uint32_t *codes = &list[i];
        uint32_t count = 1;
        if (expand && list[i] >= ICV_COMPOSED_FIRST) {
            const compose_entry *e = find_composed(st, list[i]);
            // A composed code without a table entry is skipped: it yields no output and no error.
            if (e == nullptr)
                continue;
            ICV_CHECK(e->seq_len <= 4);
            codes = e->seq;
            count = e->seq_len;
        }
        for (uint32_t k = 0; k < count; ++k) {
            int w = write(st, codes[k], reinterpret_cast<unsigned char *>(*outbuf), *outbytesleft);
            if (w <= 0) {
                // Lack of room is the only failure accepted, so the list may hold only codes the
                // target can write.
                ICV_CHECK(st->status == E2BIG);
                *outbuf = start;
                *outbytesleft = room;
                // Undoes what the writes did to the target's state since save_udata above, so a
                // retry starts from the same shift state.
                if (to->restore_udata != nullptr)
                    to->restore_udata(st->to_enc_udata);
                return;
            }
            ICV_CHECK(static_cast<size_t>(w) <= *outbytesleft);
            *outbuf += w;
            *outbytesleft -= static_cast<size_t>(w);
        }
    }
}

void incs_to_incs(iconv_state *st, uint32_t *out, size_t *out_len, const uint32_t *in, size_t len)
{
    uint32_t *w = out;
    for (size_t i = 0; i < len / sizeof(uint32_t); ++i) {
        if (st->inc_to_inc != nullptr) {
            int r = st->inc_to_inc(w, in[i]);
            // The direct mapping yields one target inc per source inc, so w moves by exactly one.
            ICV_CHECK(r != 0 && r != -1);
            ++w;
            continue;
        }
        uint32_t ucs4[ICV_PIVOT_MAX];
        size_t ucs4_len = 0;
        int r = st->from_enc->inc_to_ucs4(ucs4, &ucs4_len, in[i]);
        ICV_CHECK(r > 0);
        r = st->to_enc->ucs4_to_inc(w, ucs4, ucs4_len);
        // The result is a byte count: 8 would mean two incs and move w by two.
        ICV_CHECK(r >= static_cast<int>(sizeof(uint32_t)));
        w += static_cast<size_t>(r) / sizeof(uint32_t);
    }
    *out_len = static_cast<size_t>(w - out) * sizeof(uint32_t);
}
