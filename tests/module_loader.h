// Loads a built module with dlopen and resolves its entry points, as an application would.
#ifndef TESTS_MODULE_LOADER_H
#define TESTS_MODULE_LOADER_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cwchar>
#include <string>

namespace test {

// The pointers are null until load has run. The destructor unloads the library, so handles must be
// closed and pointers dropped before then.
struct module {
    void *lib = nullptr;
    void *(*open)() = nullptr;
    void *(*open_attr)(int, void *) = nullptr;
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *) = nullptr;
    void (*close)(void *) = nullptr;
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int) = nullptr;
    int (*iconvctl)(void *, int, void *) = nullptr;
    const int *lib_version = nullptr;
    int (*mbtowc)(void *, wchar_t *, const char *, size_t) = nullptr;
    int (*wctomb)(void *, char *, wchar_t) = nullptr;

    template <typename T> void sym(T &slot, const char *name)
    {
        slot = reinterpret_cast<T>(dlsym(lib, name));
        // A fatal assertion returns only from this function, so load carries on; callers wrap load
        // in ASSERT_NO_FATAL_FAILURE to stop there.
        ASSERT_NE(slot, nullptr) << name;
    }

    void load(const std::string &path)
    {
        // RTLD_LOCAL keeps the entry points out of the global scope, because modules share the
        // same symbol names.
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        sym(open, "_icv_open");
        sym(open_attr, "_icv_open_attr");
        sym(iconv, "_icv_iconv");
        sym(close, "_icv_close");
        sym(iconvstr, "_icv_iconvstr");
        sym(iconvctl, "_icv_iconvctl");
        sym(lib_version, "_lib_version");
        sym(mbtowc, "__mbtowc_dense_big5");
        sym(wctomb, "__wctomb_dense_big5");
    }
    ~module()
    {
        if (lib != nullptr)
            dlclose(lib);
    }
};

// A failed open returns a pointer with all bits set, not null.
inline void *const OPEN_FAILED = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));

} // namespace test

#endif
