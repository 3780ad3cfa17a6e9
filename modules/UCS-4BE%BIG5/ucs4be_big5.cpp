// The pair binding of the UCS-4BE to BIG5 module: UCS-4 big-endian in, BIG5 bytes out,
// with the pair's shortcut for runs of ordinary characters.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "modules/UCS-4BE%BIG5/convert_run.h"
#include "modules/pair_open.h"

extern "C" ICV_EXPORT void *_icv_open(void)
{
    return icv_open_pair(&ucs4be_desc, &big5_desc, ucs4be_big5_convert_run);
}
