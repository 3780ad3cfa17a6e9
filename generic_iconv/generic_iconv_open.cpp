// Opening and closing the engine on a state: the encodings' private blocks and the
// optional transliteration library.
#include "generic_iconv/check.h"
#include "generic_iconv/engine.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int init_side(const encoding_desc *enc, void **slot)
{
    if (enc->init_udata == nullptr)
        return 1;
    return enc->init_udata(slot) > 0 ? 1 : 0;
}

} // namespace

extern "C" ICV_EXPORT int _generic_iconv_open(iconv_state *st)
{
    ICV_CHECK(st != nullptr && st->from_enc_udata == nullptr && st->to_enc_udata == nullptr);
    ICV_CHECK(st->from_enc != nullptr && st->to_enc != nullptr);
    ICV_CHECK(!(st->from_wchar && st->to_wchar));
    ICV_CHECK(!st->from_wchar || st->from_enc->read_wchar != nullptr);
    ICV_CHECK(!st->to_wchar || st->to_enc->output_wchar != nullptr);

    int result = init_side(st->from_enc, &st->from_enc_udata);
    if (result == 1)
        result = init_side(st->to_enc, &st->to_enc_udata);

    // Loading the library is not part of the outcome: keep errno as init_udata left it.
    int saved_errno = errno;
    // An absent library is the common case: an existence check (with the rights dlopen
    // would open it with) answers it for a fraction of what a failing dlopen costs.
    if (faccessat(AT_FDCWD, icv_translit_path, F_OK, AT_EACCESS) == 0)
        st->translit_lib = dlopen(icv_translit_path, RTLD_LAZY);
    if (st->translit_lib != nullptr)
        st->translit = reinterpret_cast<icv_translit_fn>(dlsym(st->translit_lib, "transliterate"));
    errno = saved_errno;
    return result;
}

extern "C" ICV_EXPORT void _generic_iconv_close(iconv_state *st)
{
    ICV_CHECK(st != nullptr);
    free(st->from_enc_udata);
    st->from_enc_udata = nullptr;
    free(st->to_enc_udata);
    st->to_enc_udata = nullptr;
    if (st->translit_lib != nullptr) {
        dlclose(st->translit_lib);
        st->translit_lib = nullptr;
        st->translit = nullptr;
    }
}
