// Conversions opened by code-set names: each holds its module loaded and the module's
// handle, and every call is forwarded to the module's entry points unchanged.
#include "internal.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Owns both the loaded module and the handle it made; the handle can only be used through this
// module's entry points, so the two live and die together.
struct icvfw_conv {
    icvfw::module m;
    void *cd; // the module's handle
};

namespace {

// A module reports a failed open with the all-ones pointer, as iconv_open does, so the test is
// against this value and not null.
void *const MODULE_OPEN_FAILED = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));
constexpr size_t FAILED = static_cast<size_t>(-1);

void set_ok(icvfw_error *error)
{
    if (error != nullptr) {
        error->status = ICVFW_OK;
        error->message[0] = '\0';
    }
}

} // namespace

extern "C" {

ICVFW_API icvfw_conv *icvfw_open(const char *from, const char *to, int flags,
                                 const char *module_dir, icvfw_error *error)
{
    icvfw::module m;
    if (!icvfw::load_module(from, to, module_dir, &m, error))
        return nullptr;

    // Cleared so that a leftover errno from earlier calls is not taken for the module's own
    // reason; if it is still 0 after a failure, EIO is reported.
    errno = 0;
    void *cd = flags == 0 ? m.open() : m.open_attr(flags, nullptr);
    if (cd == MODULE_OPEN_FAILED) {
        const int e = errno != 0 ? errno : EIO; // a module that gives no reason
        icvfw::unload_module(&m);
        icvfw::set_error(error, ICVFW_OPEN_FAILED, e, "%s cannot open the conversion: %s", m.file,
                         strerror(e));
        return nullptr;
    }
    auto *c = static_cast<icvfw_conv *>(malloc(sizeof(icvfw_conv)));
    if (c == nullptr) {
        // The handle must be closed while the module's code is still loaded, so the unload comes
        // second.
        m.close(cd);
        icvfw::unload_module(&m);
        icvfw::set_error(error, ICVFW_NO_MEMORY, ENOMEM, "out of memory");
        return nullptr;
    }
    // The struct copy hands the loaded library over to the conversion; the local m must not be
    // unloaded after this, and icvfw_close does it instead.
    c->m = m;
    c->cd = cd;
    set_ok(error);
    return c;
}

ICVFW_API size_t icvfw_iconv(icvfw_conv *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                             size_t *outbytesleft)
{
    if (cd == nullptr) {
        errno = EBADF;
        return FAILED;
    }
    return cd->m.iconv(cd->cd, inbuf, inbytesleft, outbuf, outbytesleft);
}

ICVFW_API int icvfw_iconvctl(icvfw_conv *cd, int request, void *arg)
{
    if (cd == nullptr) {
        errno = EBADF;
        return -1;
    }
    return cd->m.iconvctl(cd->cd, request, arg);
}

ICVFW_API int icvfw_close(icvfw_conv *cd)
{
    if (cd == nullptr) {
        errno = EBADF;
        return -1;
    }
    // Order matters: the module's close runs before its code is unloaded, and the block is freed
    // last because it holds the module record that the unload reads.
    cd->m.close(cd->cd);
    icvfw::unload_module(&cd->m);
    free(cd);
    return 0;
}

ICVFW_API size_t icvfw_iconvstr(const char *from, const char *to, int flags, const char *module_dir,
                                const char *inarray, size_t *inlen, char *outarray, size_t *outlen,
                                icvfw_error *error)
{
    icvfw::module m;
    if (!icvfw::load_module(from, to, module_dir, &m, error))
        return FAILED;
    // Set before converting, so a failed conversion still leaves ICVFW_OK and the caller can tell
    // it from a module that could not be loaded.
    set_ok(error);
    const size_t result = m.iconvstr(inarray, inlen, outarray, outlen, flags);
    // Keeps errno, so the conversion's failure reason survives the unload.
    icvfw::unload_module(&m);
    return result;
}

} // extern "C"
