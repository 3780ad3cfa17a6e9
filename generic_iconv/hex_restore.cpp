// Hexadecimal escape restoration (not yet implemented: no escape is ever recognised).
#include "generic_iconv/engine.h"

hex_outcome restore_hex_escape(iconv_state *, const char **, size_t *, char **, size_t *)
{
    return hex_outcome::no_escape;
}
