// The pair binding of the BIG5 to UTF-8 module: BIG5 bytes in, UTF-8 out.
#include "encodings/big5.h"
#include "encodings/utf8.h"
#include "modules/pair_open.h"

extern "C" ICV_EXPORT void *_icv_open(void)
{
    return icv_open_pair(&big5_desc, &utf8_desc);
}
