// When the conversion loop may hand the input to the state's convert_run: only while no
// mode is in effect that must see characters one at a time. The shortcut itself is the
// pair's; the engine knows it only as this optional operation.
#include "generic_iconv/engine.h"

namespace {

constexpr uint32_t UNHEX_FLAGS = BHV_UNHEX_ILLEGAL | BHV_UNHEX_NON_ID;

bool shortcut_allowed(const iconv_state *st)
{
    return (st->flags & UNHEX_FLAGS) == 0 && st->hex_buf_len == 0 && st->compose_tab == nullptr &&
           st->compose_buf_len == 0 && st->inc_to_inc == nullptr && !st->from_wchar &&
           !st->to_wchar && st->from_enc != st->to_enc && st->raw_len == 0;
}

} // namespace

void run_convert_shortcut(iconv_state *st, const char **inbuf, size_t *inbytesleft, char **outbuf,
                          size_t *outbytesleft)
{
    if (st->convert_run != nullptr && shortcut_allowed(st))
        st->convert_run(st, inbuf, inbytesleft, outbuf, outbytesleft);
}
