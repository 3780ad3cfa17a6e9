// The pair binding of the UTF-8 to BIG5 module: UTF-8 in, BIG5 bytes out.
#include "encodings/big5.h"
#include "encodings/utf8.h"
#include "modules/pair_open.h"

extern "C" ICV_EXPORT void *_icv_open(void)
{
    return icv_open_pair(&utf8_desc, &big5_desc);
}
