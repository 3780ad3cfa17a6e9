// The pair binding of the UCS-4BE to BIG5 module: UCS-4 big-endian in, BIG5 bytes out.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "generic_iconv/icv.h"
#include "modules/UCS-4BE%BIG5/convert_run.h"

#include <errno.h>
#include <stdlib.h>

extern "C" ICV_EXPORT void *_icv_open(void)
{
    void *const failed = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));
    iconv_state *st = static_cast<iconv_state *>(calloc(1, sizeof(iconv_state)));
    if (st == nullptr) {
        errno = ENOMEM;
        return failed;
    }
    st->from_enc = &ucs4be_desc;
    st->to_enc = &big5_desc;
    st->convert_run = ucs4be_big5_convert_run;
    if (!_generic_iconv_open(st)) {
        int saved_errno = errno; // closing may change it
        _icv_close(st);
        errno = saved_errno;
        return failed;
    }
    return st;
}
