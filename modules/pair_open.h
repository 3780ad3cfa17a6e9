// What a pair binding's _icv_open does with its two descriptors: a zero-filled state with
// the source and target set, the engine opened on it.
#ifndef MODULES_PAIR_OPEN_H
#define MODULES_PAIR_OPEN_H

#include "generic_iconv/icv.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

// The state, or the all-ones pointer value with errno set (ENOMEM, or as the engine left it).
inline void *icv_open_pair(const encoding_desc *from, const encoding_desc *to)
{
    void *const failed = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));
    iconv_state *st = static_cast<iconv_state *>(calloc(1, sizeof(iconv_state)));
    if (st == nullptr) {
        errno = ENOMEM;
        return failed;
    }
    st->from_enc = from;
    st->to_enc = to;
    if (!_generic_iconv_open(st)) {
        int saved_errno = errno; // closing may change it
        _icv_close(st);
        errno = saved_errno;
        return failed;
    }
    return st;
}

#endif
