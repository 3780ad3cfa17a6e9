// Compile-time checks of the direct index. Included once, at the end of big5_index.cpp,
// where its constexpr definition is visible. That its two-byte codes are exactly the pairs
// of unicode_big5_tab is checked by the tests, which see both.
#ifndef BIG5_INDEX_CHECK_H
#define BIG5_INDEX_CHECK_H

#include <stddef.h>
#include <stdint.h>

namespace big5_index_check {

constexpr bool is_code(uint32_t c)
{
    uint32_t lead = c >> 8, trail = c & 0xFF;
    return lead >= 0xA1 && lead <= 0xF9 &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

constexpr bool ascii_is_itself()
{
    for (uint32_t u = 0; u < 0x80; ++u)
        if (big5_index[u] != u)
            return false;
    return true;
}

// From U+0080 up: no code or a two-byte code; returns how many codes there are, or 0 when
// some entry is neither.
constexpr size_t double_byte_codes()
{
    size_t n = 0;
    for (uint32_t u = 0x80; u < 0x10000; ++u) {
        if (big5_index[u] == 0)
            continue;
        if (!is_code(big5_index[u]))
            return 0;
        ++n;
    }
    return n;
}

static_assert(ascii_is_itself(), "NUL gives 0 and the rest of ASCII itself");
static_assert(
    double_byte_codes() == 13710,
    "from U+0080 up the index holds the 13710 codes of unicode_big5_tab and nothing else");

} // namespace big5_index_check

#endif
