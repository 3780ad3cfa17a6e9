// Runs the same calls on two conversions of one module, one with the pair's shortcut for
// runs of ordinary characters and one with it removed, and compares everything a caller
// or the next call can see: result, errno, every byte of the output area, the four buffer
// arguments and the state with the private block of the source. Shared by the
// differential test and the fuzz target.
#ifndef TESTS_CONVERT_RUN_DIFF_H
#define TESTS_CONVERT_RUN_DIFF_H

#include "generic_iconv/generic_iconv.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace diff {

struct entry_points {
    void *(*open_attr)(int, void *);
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *);
    void (*close)(void *);
};

// One call: the next `in` bytes of input (fewer at the end) with `room` bytes of output,
// or with flush a call without input.
struct step {
    size_t in;
    size_t room;
    bool flush = false;
};

struct scenario {
    std::string input; // UCS-4BE bytes, possibly ending inside a character
    uint32_t flags;
    bool via_iconvstr; // the state is marked as a one-shot string conversion's
    std::vector<step> steps;
};

namespace detail {

constexpr size_t FAILED = static_cast<size_t>(-1);
constexpr int ERRNO_BEFORE = 0x7777; // errno before each call, to see whether it is set
constexpr unsigned char FILL = 0xA5; // the output area before each call
constexpr size_t GUARD = 8;          // bytes past the room that must stay untouched

template <typename T> std::string num(T v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
    return b;
}

template <typename T> std::string ptr(const T *p)
{
    return num(reinterpret_cast<uintptr_t>(p));
}

// The first word of a private block (all the UCS-4 block holds), or "-" for none.
inline std::string block(const void *udata)
{
    if (udata == nullptr)
        return "-";
    uint32_t w;
    std::memcpy(&w, udata, sizeof w);
    return num(w);
}

// Every member of the state but convert_run, one "name=value" per line.
inline std::string describe(const iconv_state *st)
{
    std::string s;
    auto add = [&s](const char *name, const std::string &v) {
        s += std::string(name) + "=" + v + "\n";
    };
    add("status", num(st->status));
    add("flags", num(st->flags));
    add("nonid_count", num(st->nonid_count));
    add("from_wchar", num(st->from_wchar));
    add("to_wchar", num(st->to_wchar));
    add("trivial", num(st->trivial));
    add("from_enc", ptr(st->from_enc));
    add("to_enc", ptr(st->to_enc));
    add("translit", num(reinterpret_cast<uintptr_t>(st->translit)));
    add("inc_to_inc", num(reinterpret_cast<uintptr_t>(st->inc_to_inc)));
    add("from_enc_udata", block(st->from_enc_udata));
    add("to_enc_udata", block(st->to_enc_udata));
    add("translit_lib", ptr(st->translit_lib));
    add("via_iconvstr", num(st->via_iconvstr));
    add("compose_on_output", num(st->compose_on_output));
    add("compose_tab", ptr(st->compose_tab));
    add("compose_tab_len", num(st->compose_tab_len));
    for (uint32_t v : st->compose_buf)
        add("compose_buf[]", num(v));
    add("compose_buf_len", num(st->compose_buf_len));
    for (uint32_t v : st->hex_buf)
        add("hex_buf[]", num(v));
    add("hex_buf_len", num(st->hex_buf_len));
    for (unsigned char v : st->raw_bytes)
        add("raw_bytes[]", num(v));
    add("raw_len", num(st->raw_len));
    return s;
}

// What one call showed: its figures and the state as text lines, so that the first
// difference can be named, and the output area as it was left.
struct call_view {
    std::string text;
    std::vector<unsigned char> area;
    size_t consumed = 0;
    size_t result = 0;
    int err = 0;
};

inline call_view call(const entry_points &m, void *cd, const std::string &input, size_t pos,
                      const step &s)
{
    std::vector<unsigned char> area(s.room + GUARD, FILL);
    char *const out0 = reinterpret_cast<char *>(area.data());
    char *out = out0;
    size_t out_left = s.room;
    const char *const in0 = input.data() + pos;
    const char *in = in0;
    size_t in_left = s.flush ? 0 : std::min(s.in, input.size() - pos);
    errno = ERRNO_BEFORE;
    size_t r = s.flush ? m.iconv(cd, nullptr, nullptr, &out, &out_left)
                       : m.iconv(cd, &in, &in_left, &out, &out_left);
    call_view v;
    v.result = r;
    v.err = errno;
    v.consumed = static_cast<size_t>(in - in0);
    v.text = "result=" + num(r) + "\nerrno=" + num(v.err) + "\ninbuf advanced=" + num(in - in0) +
             "\ninbytesleft=" + num(in_left) + "\noutbuf advanced=" + num(out - out0) +
             "\noutbytesleft=" + num(out_left) + "\n";
    v.text += describe(static_cast<const iconv_state *>(cd));
    v.area = std::move(area);
    return v;
}

inline std::string first_difference(const std::string &fast, const std::string &generic)
{
    size_t a = 0, b = 0;
    while (a < fast.size() && b < generic.size()) {
        size_t ea = fast.find('\n', a), eb = generic.find('\n', b);
        std::string la = fast.substr(a, ea - a), lb = generic.substr(b, eb - b);
        if (la != lb)
            return "shortcut " + la + ", per character " + lb;
        a = ea + 1;
        b = eb + 1;
    }
    return fast.size() - a == generic.size() - b ? "" : "different number of lines";
}

} // namespace detail

// Runs the scenario's calls, then converts what is left with ample room and flushes; ""
// when both conversions showed the same after every call, else the first difference.
inline std::string compare(const entry_points &m, const scenario &s)
{
    using namespace detail;
    void *cd[2] = {m.open_attr(static_cast<int>(s.flags), nullptr),
                   m.open_attr(static_cast<int>(s.flags), nullptr)};
    const void *failed = reinterpret_cast<void *>(~uintptr_t{0});
    if (cd[0] == failed || cd[1] == failed)
        return "open failed";
    auto *fast = static_cast<iconv_state *>(cd[0]);
    auto *generic = static_cast<iconv_state *>(cd[1]);
    if (fast->convert_run == nullptr)
        return "the module installs no shortcut";
    generic->convert_run = nullptr;
    fast->via_iconvstr = generic->via_iconvstr = s.via_iconvstr ? 1 : 0;

    std::string difference;
    size_t pos = 0;
    size_t calls = 0;
    // One call on both; false when they differ. Afterwards steps over what stops the
    // conversion where a caller would: illegal input, and a NUL that ends a one-shot string
    // conversion. An incomplete character waits for more input.
    auto both = [&](const step &st) {
        const size_t avail = st.flush ? 0 : std::min(st.in, s.input.size() - pos);
        call_view a = call(m, cd[0], s.input, pos, st);
        call_view b = call(m, cd[1], s.input, pos, st);
        difference = first_difference(a.text, b.text);
        if (difference.empty() && a.area != b.area) {
            size_t i = 0;
            while (a.area[i] == b.area[i])
                ++i;
            difference = "output byte " + std::to_string(i) + ": shortcut " + num(a.area[i]) +
                         ", per character " + num(b.area[i]);
        }
        if (!difference.empty()) {
            difference = "call " + std::to_string(calls) + ": " + difference;
            return false;
        }
        ++calls;
        pos += a.consumed;
        if ((a.result == FAILED && a.err == EILSEQ) || (a.result != FAILED && a.consumed < avail))
            pos += std::min<size_t>(4, s.input.size() - pos);
        return true;
    };

    bool same = true;
    for (const step &st : s.steps)
        if (!(same = both(st)))
            break;
    while (same && pos < s.input.size()) {
        const size_t before = pos;
        const size_t rest = s.input.size() - pos;
        same = both({rest, 24 * rest + 64, false}); // room for an escape of every byte
        if (pos == before)
            break; // only an incomplete character is left
    }
    if (same)
        both({0, 64, true});
    m.close(cd[0]);
    m.close(cd[1]);
    return difference;
}

} // namespace diff

#endif
