// The module entry points that every module built on the engine shares. They know nothing
// of the pair: they reach it through the module's own _icv_open.
#include "generic_iconv/engine.h"
#include "generic_iconv/icv.h"

#include <errno.h>
#include <stdlib.h>

namespace {

void *const OPEN_FAILED = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));
constexpr size_t FAILED = static_cast<size_t>(-1);
constexpr uint32_t DROP_FLAGS = BHV_DROP_ILLEGAL | BHV_DROP_NON_ID;
constexpr uint32_t ICONVSTR_FLAGS = BHV_SKIP_NUL | BHV_SUBST_ILLEGAL;

void set_bits(uint32_t *flags, uint32_t bits, bool on)
{
    *flags = on ? (*flags | bits) : (*flags & ~bits);
}

} // namespace

extern "C" {

ICV_EXPORT extern const int _lib_version = ICV_LIB_VERSION;

ICV_EXPORT void *_icv_open_attr(int flags, void *)
{
    void *cd = _icv_open();
    // The given flags replace the whole word that _icv_open left. A failed open skips this and
    // returns the all-ones pointer with errno as _icv_open set it.
    if (cd != OPEN_FAILED)
        static_cast<iconv_state *>(cd)->flags = static_cast<uint32_t>(flags);
    return cd;
}

ICV_EXPORT size_t _icv_iconv(void *cd, const char **inbuf, size_t *inbytesleft, char **outbuf,
                             size_t *outbytesleft)
{
    return _generic_iconv(static_cast<iconv_state *>(cd), inbuf, inbytesleft, outbuf,
                          outbytesleft);
}

ICV_EXPORT void _icv_close(void *cd)
{
    if (cd == nullptr) {
        errno = EBADF;
        return;
    }
    iconv_state *st = static_cast<iconv_state *>(cd);
    // The engine releases what the state points to but not the state itself, so free has to come
    // second.
    _generic_iconv_close(st);
    free(st);
}

ICV_EXPORT size_t _icv_iconvstr(const char *inarray, size_t *inlen, char *outarray, size_t *outlen,
                                int flags)
{
    // Other behaviour bits are masked off: flags 0x0103 opens the conversion with 0x0003.
    void *cd = _icv_open_attr(static_cast<int>(static_cast<uint32_t>(flags) & ICONVSTR_FLAGS),
                              nullptr);
    if (cd == OPEN_FAILED)
        return FAILED;
    iconv_state *st = static_cast<iconv_state *>(cd);
    st->via_iconvstr = 1;

    const char *in = inarray;
    char *out = outarray;
    // in and out are local copies, so the caller's arrays stay put while *inlen and *outlen are
    // updated.
    size_t result = _icv_iconv(cd, &in, inlen, &out, outlen);
    // Taken before the flush below, which is another engine call on the same state.
    int status = st->status;
    if (status == 0) {
        // After a complete conversion the flush counts: if it fails, so does the whole call. E2BIG
        // gets no flush at all.
        if (_icv_iconv(cd, nullptr, nullptr, &out, outlen) == FAILED)
            result = FAILED;
    } else if (status == EILSEQ || status == EINVAL) {
        (void)_icv_iconv(cd, nullptr, nullptr, &out, outlen);
        // The flush after bad or truncated input is best effort; errno must still report the
        // conversion's error.
        errno = status;
    }
    // Closing unloads the transliteration library, which may change errno.
    int saved_errno = errno;
    _icv_close(cd);
    errno = saved_errno;
    return result;
}

ICV_EXPORT int _icv_iconvctl(void *cd, int request, void *arg)
{
    if (cd == nullptr) {
        errno = EBADF;
        return -1;
    }
    // Checked before the request, so an unknown request with a null arg gives EINVAL, not ENOTSUP.
    if (arg == nullptr) {
        errno = EINVAL;
        return -1;
    }
    iconv_state *st = static_cast<iconv_state *>(cd);
    int *value = static_cast<int *>(arg);
    switch (request) {
    case CTL_GET_BEHAVIOR:
        *value = static_cast<int>(st->flags);
        return 0;
    case CTL_GET_DROP:
        *value = (st->flags & DROP_FLAGS) != 0;
        return 0;
    case CTL_GET_TRANSLIT:
        *value = (st->flags & BHV_TRANSLIT_NON_ID) != 0;
        return 0;
    case CTL_SET_BEHAVIOR:
        st->flags = static_cast<uint32_t>(*value);
        return 0;
    case CTL_SET_DROP:
        // Reading and writing back is not neutral: flags 0x0100 read as 1, and setting 1 turns
        // them into 0x0900.
        set_bits(&st->flags, DROP_FLAGS, *value != 0);
        return 0;
    case CTL_SET_TRANSLIT:
        set_bits(&st->flags, BHV_TRANSLIT_NON_ID, *value != 0);
        return 0;
    case CTL_GET_TRIVIAL:
        *value = st->trivial;
        return 0;
    default:
        errno = ENOTSUP;
        return -1;
    }
}

} // extern "C"
