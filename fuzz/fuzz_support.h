// Helpers shared by the fuzz targets: caller areas with poisoned guard bytes on both sides,
// so that a read or write outside them stops at once, and checks that abort with a message.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <dlfcn.h>
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::fail(#cond, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] inline void fail(const char *cond, const char *file, int line)
{
    fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, cond);
    abort();
}

// size bytes of caller memory between two guard zones. The guards hold a pattern and are
// poisoned: AddressSanitizer stops on any access; check() also compares the pattern.
class guarded {
  public:
    static constexpr size_t GUARD = 32;
    static constexpr unsigned char PATTERN = 0xA5;

    explicit guarded(size_t size) : size_(size)
    {
        base_ = static_cast<unsigned char *>(malloc(size + 2 * GUARD));
        FUZZ_CHECK(base_ != nullptr);
        memset(base_, PATTERN, size + 2 * GUARD);
        ASAN_POISON_MEMORY_REGION(base_, GUARD);
        ASAN_POISON_MEMORY_REGION(base_ + GUARD + size, GUARD);
    }
    guarded(const void *bytes, size_t size) : guarded(size)
    {
        if (size != 0)
            memcpy(data(), bytes, size);
    }
    guarded(const guarded &) = delete;
    guarded &operator=(const guarded &) = delete;
    ~guarded()
    {
        check();
        free(base_);
    }

    unsigned char *data() { return base_ + GUARD; }
    char *chars() { return reinterpret_cast<char *>(data()); }
    size_t size() const { return size_; }

    // The guard bytes are as they were made.
    void check()
    {
        ASAN_UNPOISON_MEMORY_REGION(base_, GUARD);
        ASAN_UNPOISON_MEMORY_REGION(base_ + GUARD + size_, GUARD);
        for (size_t i = 0; i < GUARD; ++i) {
            FUZZ_CHECK(base_[i] == PATTERN);
            FUZZ_CHECK(base_[GUARD + size_ + i] == PATTERN);
        }
        ASAN_POISON_MEMORY_REGION(base_, GUARD);
        ASAN_POISON_MEMORY_REGION(base_ + GUARD + size_, GUARD);
    }

  private:
    unsigned char *base_;
    size_t size_;
};

// Keeps the test transliteration library loaded for the whole run, so that the opens and
// closes of the targets only add and drop references: libFuzzer keeps pointers into every
// instrumented library it has seen, which must not be unmapped. Returns the handle.
inline void *hold_translit()
{
    void *lib = dlopen(FUZZ_TRANSLIT_PATH, RTLD_NOW);
    FUZZ_CHECK(lib != nullptr);
    return lib;
}

inline std::string as_string(const unsigned char *p, size_t n)
{
    return std::string(reinterpret_cast<const char *>(p), n);
}

} // namespace fuzz

#endif
