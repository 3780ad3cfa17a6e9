// Shared test helpers: byte strings written as hex text, and one call that runs a
// conversion and returns everything the caller can observe.
#ifndef TESTS_TEST_UTIL_H
#define TESTS_TEST_UTIL_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {

// "00 00 4E 00" -> the four bytes. Spaces are optional between byte pairs.
inline std::string bytes(const std::string &hex)
{
    std::string out;
    int nibbles = 0;
    unsigned v = 0;
    for (char c : hex) {
        int d = (c >= '0' && c <= '9') ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0)
            continue;
        v = v * 16 + static_cast<unsigned>(d);
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(v));
            nibbles = 0;
            v = 0;
        }
    }
    if (nibbles != 0)
        std::abort();
    return out;
}

// The bytes as "41 A4 40".
inline std::string hex(const std::string &b)
{
    std::string out;
    char buf[4];
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

// UCS-4BE bytes of text made of ASCII characters ("IL--41").
inline std::string ucs4_text(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        out.append(3, '\0');
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// UCS-4BE bytes of code points.
inline std::string ucs4(std::initializer_list<uint32_t> cps)
{
    std::string out;
    for (uint32_t v : cps)
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<char>(v >> s));
    return out;
}

// What one conversion call shows its caller.
struct call_result {
    size_t result;
    int err;
    std::string out;  // bytes written
    size_t in_left;   // *inbytesleft afterwards
    size_t out_left;  // *outbytesleft afterwards
};

// Runs conv(cd, &in, &inleft, &out, &outleft) on input with `room` bytes of output.
template <typename Conv, typename Handle>
call_result convert(Conv conv, Handle cd, const std::string &input, size_t room)
{
    std::vector<char> buf(room + 1, '\x5A');
    const char *in = input.data();
    size_t in_left = input.size();
    char *out = buf.data();
    size_t out_left = room;
    errno = 0;
    size_t r = conv(cd, &in, &in_left, &out, &out_left);
    call_result c{r, errno, std::string(buf.data(), static_cast<size_t>(out - buf.data())), in_left,
                  out_left};
    if (static_cast<size_t>(in - input.data()) + in_left != input.size() ||
        room - out_left != c.out.size() || buf[room] != '\x5A')
        std::abort(); // pointers and counts disagree, or a write past the room
    return c;
}

// A flush: the call without input, with `room` bytes of output.
template <typename Conv, typename Handle>
call_result flush(Conv conv, Handle cd, size_t room)
{
    std::vector<char> buf(room + 1, '\x5A');
    char *out = buf.data();
    size_t out_left = room;
    errno = 0;
    size_t r = conv(cd, nullptr, nullptr, &out, &out_left);
    call_result c{r, errno, std::string(buf.data(), static_cast<size_t>(out - buf.data())), 0,
                  out_left};
    if (room - out_left != c.out.size() || buf[room] != '\x5A')
        std::abort();
    return c;
}

constexpr size_t FAIL = static_cast<size_t>(-1);

} // namespace test

#endif
