// The dense numbering is arithmetic on the bytes: each lead byte owns 157 consecutive
// values, 63 for the trails 0x40-0x7E and 94 for the trails 0xA1-0xFE.
#include "modules/zh_TW.BIG5/dense_big5.h"

#include "encodings/big5_bytes.h"

#include <errno.h>
#include <stdint.h>

namespace {

constexpr uint32_t DENSE_FIRST = 0x100;
constexpr uint32_t PER_LEAD = 157;
constexpr uint32_t LOW_TRAILS = 63;
// The 94 leads 0xA1-0xFE give 94 * 157 = 14758 values, so the last is 256 + 14758 - 1 = 15013, or
// 0x3AA5.
constexpr uint32_t DENSE_LAST = DENSE_FIRST + 94 * PER_LEAD - 1;
static_assert(DENSE_LAST == 0x3AA5);
static_assert(sizeof(wchar_t) == 4);

// Both bytes must already have passed the lead and trail checks; nothing is tested here. A4 40
// gives 0x100 + 3 * 157 + 0 = 0x2D7.
constexpr uint32_t dense_of(unsigned char lead, unsigned char trail)
{
    uint32_t pos = trail <= 0x7E ? trail - 0x40u : LOW_TRAILS + (trail - 0xA1u);
    return DENSE_FIRST + (lead - 0xA1u) * PER_LEAD + pos;
}

static_assert(dense_of(0xA1, 0x40) == 0x100 && dense_of(0xA1, 0x7E) == 0x13E);
static_assert(dense_of(0xA1, 0xA1) == 0x13F && dense_of(0xA2, 0x40) == 0x19D);
static_assert(dense_of(0xA4, 0x40) == 0x2D7 && dense_of(0xFE, 0xFE) == DENSE_LAST);

} // namespace

extern "C" ICV_EXPORT int __mbtowc_dense_big5(void *, wchar_t *pwc, const char *s, size_t n)
{
    // A null s asks whether the encoding has shift states; 0 says it has none.
    if (s == nullptr)
        return 0;
    if (n == 0)
        return -1;
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) {
        if (pwc != nullptr)
            *pwc = static_cast<wchar_t>(c);
        // NUL is stored like other characters but reported as length 0.
        return c == 0 ? 0 : 1;
    }
    if (!big5_is_lead(c)) {
        errno = EILSEQ;
        return -1;
    }
    // errno stays untouched here, which sets a cut-off character apart from an illegal one.
    if (n < 2)
        return -1;
    const unsigned char t = static_cast<unsigned char>(s[1]);
    if (!big5_is_trail(t)) {
        errno = EILSEQ;
        return -1;
    }
    if (pwc != nullptr)
        *pwc = static_cast<wchar_t>(dense_of(c, t));
    return 2;
}

extern "C" ICV_EXPORT int __wctomb_dense_big5(void *, char *s, wchar_t wc)
{
    if (s == nullptr)
        return 0;
    const uint32_t v = static_cast<uint32_t>(wc);
    if (v < 0x80) {
        s[0] = static_cast<char>(v);
        return 1;
    }
    // Values 0x80-0xFF wrap around to huge numbers, so the single comparison below rejects both
    // them and values past the end.
    const uint32_t d = v - DENSE_FIRST;
    if (d > DENSE_LAST - DENSE_FIRST)
        return -1;
    const uint32_t r = d % PER_LEAD;
    s[0] = static_cast<char>(0xA1 + d / PER_LEAD);
    // 0x62 is 0xA1 - 63, so remainder 63 becomes trail 0xA1. For 0x2D7, d is 471: lead 0xA1 + 3 =
    // 0xA4, remainder 0, trail 0x40.
    s[1] = static_cast<char>(r < LOW_TRAILS ? 0x40 + r : 0x62 + r);
    return 2;
}
