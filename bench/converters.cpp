// Drivers of the three converters. Each keeps one open conversion for the streaming forms
// and opens a fresh one per string for the one-shot form.
#include "bench/converters.h"

#include "generic_iconv/generic_iconv.h"

#include <dlfcn.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Exit status 2 sets these failures apart from the 1 that main() returns for bad arguments. Being
// exit(), it does not run the destructors of local objects, so open conversions are left to the
// system.
void die(const std::string &what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

namespace {

// The error value of iconv(3). Other non-zero results are not errors: they count characters
// converted irreversibly, so the drivers compare with this value and not with zero.
constexpr size_t FAILED = static_cast<size_t>(-1);

// Looks up one symbol and casts its address to the slot's own type, which serves function pointers
// and the table pointer alike. A missing symbol ends the process, so callers need no null checks.
template <typename T> void resolve(void *lib, T &slot, const char *name)
{
    slot = reinterpret_cast<T>(dlsym(lib, name));
    if (slot == nullptr)
        die(std::string("the module lacks ") + name);
}

// ---------------------------------------------------------------------------------------
// This module, through _icv_iconv and _icv_iconvstr.

class module_converter : public converter {
  public:
    module_converter(const module_library &m, bool generic)
        : converter(generic ? "generic" : "module"), m_(m), generic_(generic)
    {
        cd_ = m_.open();
        // An address of all one bits is how the open call signals failure, as with iconv_open(3);
        // a null test would not notice it.
        if (cd_ == reinterpret_cast<void *>(~uintptr_t{0}))
            die("the module cannot open a conversion");
        // Changes this handle instead of the library, so the plain module converter can run beside
        // it with its shortcut in place. The cast requires the iconv_state layout in the included
        // header to match that of the loaded module.
        if (generic_)
            static_cast<iconv_state *>(cd_)->convert_run = nullptr;
    }
    ~module_converter() override { m_.close(cd_); }

    // The pattern the streaming forms share: reset the kept handle, convert, flush, and take the
    // distance op has moved as the length.
    size_t whole(const std::string &in, char *out, size_t room) override
    {
        reset();
        const char *ip = in.data();
        size_t il = in.size();
        char *op = out;
        size_t ol = room;
        if (m_.iconv(cd_, &ip, &il, &op, &ol) == FAILED)
            fail();
        flush(&op, &ol);
        return static_cast<size_t>(op - out);
    }

    size_t windowed(const std::string &in, char *out, size_t room, size_t window) override
    {
        reset();
        const char *ip = in.data();
        size_t il = in.size();
        char *op = out;
        while (il > 0) {
            // The window is offered afresh on each round, cut down to what is left of the real
            // buffer near its end.
            size_t ol = std::min(window, room - static_cast<size_t>(op - out));
            const char *before = ip;
            // E2BIG is the normal result of a full window and the loop goes on. Without consumed
            // input it would repeat forever, so that case is a failure, as is another errno.
            if (m_.iconv(cd_, &ip, &il, &op, &ol) == FAILED && (errno != E2BIG || ip == before))
                fail();
        }
        size_t ol = room - static_cast<size_t>(op - out);
        flush(&op, &ol);
        return static_cast<size_t>(op - out);
    }

    size_t pieces(const std::string &in, char *out, size_t room, size_t piece) override
    {
        reset();
        const char *ip = in.data();
        size_t rest = in.size();
        char *op = out;
        size_t ol = room;
        while (rest > 0) {
            size_t il = std::min(piece, rest);
            rest -= il;
            // rest has already been reduced by the whole piece, so bytes left in il would be
            // counted as done without having been converted. Hence the demand that il is zero even
            // on success.
            if (m_.iconv(cd_, &ip, &il, &op, &ol) == FAILED || il != 0)
                fail();
        }
        flush(&op, &ol);
        return static_cast<size_t>(op - out);
    }

    // The one-shot form cannot be reached without the shortcut: its state is private.
    bool has_oneshot() const override { return !generic_; }

    size_t oneshot(const char *in, size_t n, char *out, size_t room) override
    {
        size_t inlen = n, outlen = room;
        // Both lengths are updated to what remains: inlen must reach zero, and the bytes written
        // are the room minus what is left in outlen.
        if (m_.iconvstr(in, &inlen, out, &outlen, 0) == FAILED || inlen != 0)
            fail();
        return room - outlen;
    }

  private:
    // Null input and null output return the handle to its initial state without writing, so an
    // earlier conversion cannot affect the next one.
    void reset() { (void)m_.iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // Null input with a real output buffer ends the conversion and writes what is needed to get
    // back to the initial state. It moves op, so the length must be computed afterwards.
    void flush(char **op, size_t *ol)
    {
        if (m_.iconv(cd_, nullptr, nullptr, op, ol) == FAILED)
            fail();
    }
    [[noreturn]] void fail() { die(name() + ": conversion failed: " + std::strerror(errno)); }

    module_library m_;
    bool generic_;
    void *cd_;
};

// ---------------------------------------------------------------------------------------
// The C library's iconv(3). It stops with EILSEQ at a character BIG5 lacks; the driver then
// writes "?" and steps over the character's four bytes, as the module does by default.

class libc_converter : public converter {
  public:
    libc_converter() : converter("iconv") { cd_ = open_cd(); }
    ~libc_converter() override { iconv_close(cd_); }

    // Goes through run() and not straight to iconv(), since one lacking character would otherwise
    // end the call. A non-zero result means that the output is full, which one large buffer does
    // not allow for.
    size_t whole(const std::string &in, char *out, size_t room) override
    {
        (void)iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *ip = const_cast<char *>(in.data());
        size_t il = in.size();
        char *op = out;
        size_t ol = room;
        if (run(cd_, &ip, &il, &op, &ol) != 0)
            fail();
        flush(cd_, &op, &ol);
        return static_cast<size_t>(op - out);
    }

    size_t windowed(const std::string &in, char *out, size_t room, size_t window) override
    {
        (void)iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *ip = const_cast<char *>(in.data());
        size_t il = in.size();
        char *op = out;
        while (il > 0) {
            size_t ol = std::min(window, room - static_cast<size_t>(op - out));
            const char *before = ip;
            // A full window is expected here. The call fails only if it consumed no input and left
            // a whole window untouched, meaning that not even one character could be written.
            if (run(cd_, &ip, &il, &op, &ol) != 0 && ip == before && ol == window)
                fail();
        }
        size_t ol = room - static_cast<size_t>(op - out);
        flush(cd_, &op, &ol);
        return static_cast<size_t>(op - out);
    }

    size_t pieces(const std::string &in, char *out, size_t room, size_t piece) override
    {
        (void)iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *ip = const_cast<char *>(in.data());
        size_t rest = in.size();
        char *op = out;
        size_t ol = room;
        while (rest > 0) {
            size_t il = std::min(piece, rest);
            rest -= il;
            if (run(cd_, &ip, &il, &op, &ol) != 0 || il != 0)
                fail();
        }
        flush(cd_, &op, &ol);
        return static_cast<size_t>(op - out);
    }

    // Opening and closing the descriptor is part of what this form measures, so it leaves cd_
    // alone.
    size_t oneshot(const char *in, size_t n, char *out, size_t room) override
    {
        iconv_t cd = open_cd();
        char *ip = const_cast<char *>(in);
        size_t il = n;
        char *op = out;
        size_t ol = room;
        if (run(cd, &ip, &il, &op, &ol) != 0)
            fail();
        flush(cd, &op, &ol);
        iconv_close(cd);
        return static_cast<size_t>(op - out);
    }

  private:
    static iconv_t open_cd()
    {
        // iconv_open takes the target encoding first and the source second.
        iconv_t cd = iconv_open("BIG5", "UCS-4BE");
        if (cd == reinterpret_cast<iconv_t>(-1))
            die("iconv_open(\"BIG5\", \"UCS-4BE\") failed");
        return cd;
    }
    // Converts until the input is used up (0) or the output is full (E2BIG).
    static int run(iconv_t cd, char **ip, size_t *il, char **op, size_t *ol)
    {
        while (*il > 0) {
            // Success means that the rest of the input was converted, so the loop goes round again
            // only after a substitution. For 100 characters with 3 lacking ones, iconv() is called
            // up to four times.
            if (iconv(cd, ip, il, op, ol) != FAILED)
                return 0;
            if (errno == E2BIG)
                return E2BIG;
            // EILSEQ leaves ip at the offending character, and four whole bytes are needed to step
            // over it. Other errors, such as a truncated character, end the process.
            if (errno != EILSEQ || *il < 4)
                die(std::string("iconv: ") + std::strerror(errno));
            // Checked before the input moves, so that a full window leaves the character in place
            // and the next call meets it again.
            if (*ol == 0)
                return E2BIG;
            *(*op)++ = '?';
            --*ol;
            *ip += 4;
            *il -= 4;
        }
        return 0;
    }
    static void flush(iconv_t cd, char **op, size_t *ol)
    {
        if (iconv(cd, nullptr, nullptr, op, ol) == FAILED)
            die("iconv: flush failed");
    }
    [[noreturn]] static void fail() { die("iconv: conversion failed"); }

    iconv_t cd_;
};

// ---------------------------------------------------------------------------------------
// ICU: ucnv_convertEx from its UTF-32BE converter to its BIG5 converter through a UTF-16
// pivot. Its substitution callback writes "?" for a character BIG5 lacks.

class icu_converter : public converter {
  public:
    icu_converter() : converter("ICU") { open_pair(&from_, &to_); }
    ~icu_converter() override
    {
        ucnv_close(from_);
        ucnv_close(to_);
    }

    size_t whole(const std::string &in, char *out, size_t room) override
    {
        return convert(from_, to_, in.data(), in.size(), out, room);
    }

    // The input end is the true end and flush is set from the first call, so only the output limit
    // splits the work. The call that returns without an overflow has also finished the flush.
    size_t windowed(const std::string &in, char *out, size_t room, size_t window) override
    {
        const char *ip = in.data();
        const char *end = ip + in.size();
        char *op = out;
        // ps and pt mark the UTF-16 text in the pivot that has been produced but not yet consumed.
        // They must live across the calls, or characters waiting there when a window fills would
        // be lost.
        UChar *ps = pivot_, *pt = pivot_;
        bool first = true;
        for (;;) {
            char *limit = op + std::min(window, room - static_cast<size_t>(op - out));
            UErrorCode e = U_ZERO_ERROR;
            ucnv_convertEx(to_, from_, &op, limit, &ip, end, pivot_, &ps, &pt, pivot_ + PIVOT_LEN,
                           first, true, &e);
            // Reset belongs to the first call only; repeating it would discard the pending pivot
            // text and the converters' state.
            first = false;
            if (e == U_BUFFER_OVERFLOW_ERROR)
                continue;
            check(e);
            break;
        }
        return static_cast<size_t>(op - out);
    }

    // Here the input end moves and the output limit stays. Flush is set only for the piece that
    // reaches the end, as ICU would take an earlier flush for the end of the text.
    size_t pieces(const std::string &in, char *out, size_t room, size_t piece) override
    {
        const char *ip = in.data();
        const char *end = ip + in.size();
        char *op = out;
        UChar *ps = pivot_, *pt = pivot_;
        bool first = true;
        while (ip < end) {
            const char *piece_end = ip + std::min(piece, static_cast<size_t>(end - ip));
            UErrorCode e = U_ZERO_ERROR;
            ucnv_convertEx(to_, from_, &op, out + room, &ip, piece_end, pivot_, &ps, &pt,
                           pivot_ + PIVOT_LEN, first, piece_end == end, &e);
            first = false;
            check(e);
        }
        return static_cast<size_t>(op - out);
    }

    // Opens and closes both converters to match the other one-shot drivers. The pivot is still the
    // member buffer, which is only scratch space because convert() starts it afresh.
    size_t oneshot(const char *in, size_t n, char *out, size_t room) override
    {
        UConverter *from, *to;
        open_pair(&from, &to);
        size_t written = convert(from, to, in, n, out, room);
        ucnv_close(from);
        ucnv_close(to);
        return written;
    }

  private:
    static constexpr size_t PIVOT_LEN = 1024; // as ICU's own one-shot conversion uses

    // ICU warnings are negative codes and pass; only real errors stop the process.
    static void check(UErrorCode e)
    {
        if (U_FAILURE(e))
            die(std::string("ICU: ") + u_errorName(e));
    }
    // One check at the end is enough: ICU functions return at once when the error code they
    // receive already holds a failure.
    static void open_pair(UConverter **from, UConverter **to)
    {
        UErrorCode e = U_ZERO_ERROR;
        *from = ucnv_open("UTF-32BE", &e);
        *to = ucnv_open("BIG5", &e);
        ucnv_setSubstChars(*to, "?", 1, &e);
        ucnv_setFromUCallBack(*to, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &e);
        check(e);
    }
    size_t convert(UConverter *from, UConverter *to, const char *in, size_t n, char *out,
                   size_t room)
    {
        const char *ip = in;
        char *op = out;
        UChar *ps = pivot_, *pt = pivot_;
        UErrorCode e = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &op, out + room, &ip, in + n, pivot_, &ps, &pt, pivot_ + PIVOT_LEN,
                       true, true, &e);
        check(e);
        return static_cast<size_t>(op - out);
    }

    UConverter *from_, *to_;
    UChar pivot_[PIVOT_LEN];
};

} // namespace

module_library load_module(const std::string &path)
{
    module_library m;
    // RTLD_NOW makes an unresolved symbol fail here and not during a timed call. RTLD_LOCAL keeps
    // the module's names from serving libraries loaded later.
    m.lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.lib == nullptr)
        die(std::string("cannot load the module: ") + dlerror());
    resolve(m.lib, m.open, "_icv_open");
    resolve(m.lib, m.iconv, "_icv_iconv");
    resolve(m.lib, m.close, "_icv_close");
    resolve(m.lib, m.iconvstr, "_icv_iconvstr");
    // Only the table's address is looked up. Its length is the default in module_library, so the
    // two must be kept in step.
    resolve(m.lib, m.unicode_big5_tab, "unicode_big5_tab");
    return m;
}

std::unique_ptr<converter> make_module_converter(const module_library &m, bool generic)
{
    return std::make_unique<module_converter>(m, generic);
}

std::unique_ptr<converter> make_libc_converter()
{
    return std::make_unique<libc_converter>();
}

std::unique_ptr<converter> make_icu_converter()
{
    return std::make_unique<icu_converter>();
}

} // namespace bench
