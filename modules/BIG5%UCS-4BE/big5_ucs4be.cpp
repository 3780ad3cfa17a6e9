// The pair binding of the BIG5 to UCS-4BE module: BIG5 bytes in, UCS-4 big-endian out.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "modules/pair_open.h"

extern "C" ICV_EXPORT void *_icv_open(void)
{
    return icv_open_pair(&big5_desc, &ucs4be_desc);
}
