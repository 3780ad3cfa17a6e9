// A stand-in conversion module for the framework tests: entry points that convert nothing,
// with the interface version and the entry points each build of it chooses.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FAKE_VERSION
FAKE_EXPORT const int _lib_version = FAKE_VERSION;
#endif

FAKE_EXPORT void *_icv_open(void)
{
#ifdef FAKE_OPEN_FAILS
    errno = ENOMEM;
    return reinterpret_cast<void *>(~static_cast<uintptr_t>(0));
#else
    static const int handle = 0;
    return const_cast<int *>(&handle);
#endif
}

FAKE_EXPORT void *_icv_open_attr(int, void *)
{
    return _icv_open();
}

FAKE_EXPORT size_t _icv_iconv(void *, const char **, size_t *, char **, size_t *)
{
    return 0;
}

FAKE_EXPORT void _icv_close(void *)
{
}

FAKE_EXPORT size_t _icv_iconvstr(const char *, size_t *, char *, size_t *, int)
{
    return 0;
}

#ifndef FAKE_NO_CTL
FAKE_EXPORT int _icv_iconvctl(void *, int, void *)
{
    return 0;
}
#endif
