// The converters the benchmark compares, behind one interface: this module (loaded as a
// shared library and called through its entry points), the C library's iconv(3) and ICU.
// Every converter writes "?" for a character BIG5 lacks and goes on, so that all of them
// produce the same bytes wherever their tables agree.
#ifndef BENCH_CONVERTERS_H
#define BENCH_CONVERTERS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bench {

class converter {
  public:
    explicit converter(std::string name) : name_(std::move(name)) {}
    virtual ~converter() = default;
    const std::string &name() const { return name_; }

    // Each returns the bytes written to out (room bytes) and stops the process on a failure
    // that the inputs cannot cause. Every conversion starts from the initial state.

    // The whole input in one call.
    virtual size_t whole(const std::string &in, char *out, size_t room) = 0;
    // The whole input, with at most `window` bytes of output room per call.
    virtual size_t windowed(const std::string &in, char *out, size_t room, size_t window) = 0;
    // The input handed over `piece` bytes per call.
    virtual size_t pieces(const std::string &in, char *out, size_t room, size_t piece) = 0;
    // One string with a conversion of its own: open, convert, flush, close. False when the
    // converter has no such form.
    virtual bool has_oneshot() const { return true; }
    virtual size_t oneshot(const char *in, size_t n, char *out, size_t room) = 0;

  private:
    std::string name_;
};

// The module's shared library and the entry points the benchmark calls.
struct module_library {
    void *lib = nullptr;
    void *(*open)() = nullptr;
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *) = nullptr;
    void (*close)(void *) = nullptr;
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int) = nullptr;
    const uint32_t *unicode_big5_tab = nullptr; // pairs of (UCS-4 value, BIG5 code)
    size_t unicode_big5_tab_len = 13710;
};

// Loads the module at path; stops the process when it or an entry point is missing.
module_library load_module(const std::string &path);

// This module. With generic set, the handle's shortcut for runs of ordinary characters is
// removed, so every character takes the per-character path.
std::unique_ptr<converter> make_module_converter(const module_library &m, bool generic);
std::unique_ptr<converter> make_libc_converter();
std::unique_ptr<converter> make_icu_converter();

[[noreturn]] void die(const std::string &what);

} // namespace bench

#endif
