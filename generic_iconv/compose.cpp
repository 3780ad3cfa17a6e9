// Composition of character sequences (not yet implemented: reads single characters).
#include "generic_iconv/engine.h"

size_t generic_read_compose_char(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                                 uint32_t *inc)
{
    if (st->from_wchar)
        return st->from_enc->read_wchar(st, inbuf, inbytesleft, inc);
    return st->from_enc->read_char(st, inbuf, inbytesleft, inc);
}

compose_result compose_match(const iconv_state *, uint32_t *)
{
    return compose_result::none;
}
