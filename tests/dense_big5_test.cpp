// The BIG5 dense wide-character numbering: both directions on their edges, and the whole
// numbering as a one-to-one map between the well-formed characters and 0x00-0x7F, 0x100-0x3AA5.
#include "modules/zh_TW.BIG5/dense_big5.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int UNCHANGED = -1; // errno sentinel: the call must not touch errno
// The pairs have 94 leads (A1 to FE) with 157 trails each (40 to 7E, then A1 to FE), 14758 in all.
// Counted from 0x100, the last one is 0x100 + 14758 - 1 = 0x3AA5.
constexpr uint32_t DENSE_FIRST = 0x100;
constexpr uint32_t DENSE_LAST = 0x3AA5;

// A result of -1 has two meanings that only errno tells apart: EILSEQ for bytes that can never be
// a character, and an untouched errno for input that ends too early.
struct mbtowc_case {
    const char *name;
    const char *bytes; // hex
    size_t avail;      // count passed, may be less than the bytes given
    int result;
    uint32_t wc; // stored when result >= 0
    int err;     // EILSEQ, or UNCHANGED
};

// A pair's number is 0x100 + 157 * (lead - A1) + the position of its trail. For A4 40 that is
// 0x100 + 3 * 157 + 0 = 0x2D7. Trail A1 follows 7E directly as position 63, hence 0x13F for A1 A1.
// With a count of 0 even the byte FF is merely incomplete, since it must not be looked at.
const mbtowc_case MBTOWC_CASES[] = {
    {"ascii", "41", 1, 1, 0x41, UNCHANGED},
    {"nul", "00", 1, 0, 0, UNCHANGED},
    {"first_pair", "A1 40", 2, 2, 0x100, UNCHANGED},
    {"last_low_trail", "A1 7E", 2, 2, 0x13E, UNCHANGED},
    {"first_high_trail", "A1 A1", 2, 2, 0x13F, UNCHANGED},
    {"last_of_lead", "A1 FE", 2, 2, 0x19C, UNCHANGED},
    {"second_lead", "A2 40", 2, 2, 0x19D, UNCHANGED},
    {"a440", "A4 40", 2, 2, 0x2D7, UNCHANGED},
    {"last_pair", "FE FE", 2, 2, 0x3AA5, UNCHANGED},
    {"extra_bytes_ignored", "A4 40 41", 3, 2, 0x2D7, UNCHANGED},
    {"lone_lead", "A4 40", 1, -1, 0, UNCHANGED},
    {"nothing_available", "A4 40", 0, -1, 0, UNCHANGED},
    {"nothing_available_bad_byte", "FF", 0, -1, 0, UNCHANGED},
    {"first_80", "80 40", 2, -1, 0, EILSEQ},
    {"first_a0", "A0 40", 2, -1, 0, EILSEQ},
    {"first_ff", "FF 40", 2, -1, 0, EILSEQ},
    {"trail_3f", "A1 3F", 2, -1, 0, EILSEQ},
    {"trail_7f", "A1 7F", 2, -1, 0, EILSEQ},
    {"trail_a0", "A1 A0", 2, -1, 0, EILSEQ},
    {"trail_ff", "A1 FF", 2, -1, 0, EILSEQ},
};

TEST(DenseBig5, BytesToWide)
{
    for (const auto &c : MBTOWC_CASES) {
        SCOPED_TRACE(c.name);
        const std::string in = test::bytes(c.bytes);
        // The same call with a real store pointer and with none.
        for (bool store : {true, false}) {
            SCOPED_TRACE(store ? "store" : "null store");
            // The pattern is none of the expected results, so a store that should not have
            // happened shows up.
            wchar_t wc = static_cast<wchar_t>(0x5A5A5A5A);
            errno = 12345;
            int r = __mbtowc_dense_big5(nullptr, store ? &wc : nullptr, in.data(), c.avail);
            EXPECT_EQ(r, c.result);
            EXPECT_EQ(errno, c.err == UNCHANGED ? 12345 : c.err);
            // The wide character may change only on success and with a real pointer. Result and
            // errno must be the same with or without the pointer.
            const uint32_t want = store && c.result >= 0 ? c.wc : 0x5A5A5A5Au;
            EXPECT_EQ(static_cast<uint32_t>(wc), want);
        }
    }
}

struct wctomb_case {
    const char *name;
    uint32_t wc;
    int result;
    const char *bytes; // hex, written when result > 0
};

// 0x80 to 0xFF lies between ASCII and the first pair and belongs to no character. Both ends of
// that gap are refused, as is 0x3AA6, the first number after FE FE.
const wctomb_case WCTOMB_CASES[] = {
    {"ascii", 0x41, 1, "41"},
    {"nul", 0, 1, "00"},
    {"first_pair", 0x100, 2, "A1 40"},
    {"last_low_trail", 0x13E, 2, "A1 7E"},
    {"first_high_trail", 0x13F, 2, "A1 A1"},
    {"last_of_lead", 0x19C, 2, "A1 FE"},
    {"second_lead", 0x19D, 2, "A2 40"},
    {"a440", 0x2D7, 2, "A4 40"},
    {"last_pair", 0x3AA5, 2, "FE FE"},
    {"gap_first", 0x80, -1, ""},
    {"gap_last", 0xFF, -1, ""},
    {"past_last", 0x3AA6, -1, ""},
    {"beyond_bmp", 0x10000, -1, ""},
    {"all_ones", 0xFFFFFFFF, -1, ""},
};

TEST(DenseBig5, WideToBytes)
{
    for (const auto &c : WCTOMB_CASES) {
        SCOPED_TRACE(c.name);
        char out[4] = {'\x5A', '\x5A', '\x5A', '\x5A'};
        errno = 12345;
        int r = __wctomb_dense_big5(nullptr, out, static_cast<wchar_t>(c.wc));
        EXPECT_EQ(r, c.result);
        // Unlike the other direction, a refused value is reported by the -1 alone and errno stays
        // as it was.
        EXPECT_EQ(errno, 12345);
        // A refused value counts as no bytes written, so the comparison below then covers the
        // whole buffer.
        const size_t n = r > 0 ? static_cast<size_t>(r) : 0;
        EXPECT_EQ(test::hex(std::string(out, n)), test::hex(test::bytes(c.bytes)));
        EXPECT_EQ(test::hex(std::string(out + n, sizeof out - n)),
                  test::hex(std::string(sizeof out - n, '\x5A')))
            << "written past the character";
    }
}

TEST(DenseBig5, NullPointersMeanNoShiftState)
{
    wchar_t wc = 0;
    // As with mbtowc and wctomb in C, a null string asks whether the encoding has shift states,
    // and 0 says that it has none. The count of 2 must not lead to a read through the null
    // pointer.
    EXPECT_EQ(__mbtowc_dense_big5(nullptr, &wc, nullptr, 2), 0);
    EXPECT_EQ(__wctomb_dense_big5(nullptr, nullptr, static_cast<wchar_t>(0x2D7)), 0);
}

TEST(DenseBig5, EveryValueRoundTrips)
{
    for (uint32_t v = DENSE_FIRST; v <= DENSE_LAST; ++v) {
        char mb[2];
        wchar_t back = 0;
        ASSERT_EQ(__wctomb_dense_big5(nullptr, mb, static_cast<wchar_t>(v)), 2) << std::hex << v;
        ASSERT_EQ(__mbtowc_dense_big5(nullptr, &back, mb, 2), 2) << std::hex << v;
        ASSERT_EQ(static_cast<uint32_t>(back), v);
    }
}

// Over all 65536 two-byte inputs, those read as a pair are numbered onto 0x100-0x3AA5
// one-to-one, and each converts back to its own two bytes.
TEST(DenseBig5, EveryPairRoundTripsOntoTheWholeNumbering)
{
    std::vector<int> hits(DENSE_LAST + 1, 0);
    size_t pairs = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            wchar_t wc = 0;
            // This drops ASCII leads, which give 1 (0 for NUL) whatever the second byte is, and
            // ill-formed pairs, which give -1.
            if (__mbtowc_dense_big5(nullptr, &wc, in, 2) != 2)
                continue;
            ++pairs;
            const uint32_t v = static_cast<uint32_t>(wc);
            // The range must be asserted before the count below, because the value is used as an
            // index into hits.
            ASSERT_GE(v, DENSE_FIRST) << std::hex << lead << ' ' << trail;
            ASSERT_LE(v, DENSE_LAST) << std::hex << lead << ' ' << trail;
            ++hits[v];
            char back[2];
            ASSERT_EQ(__wctomb_dense_big5(nullptr, back, wc), 2);
            ASSERT_EQ(std::memcmp(back, in, 2), 0) << std::hex << lead << ' ' << trail;
        }
    }
    // 94 * 157 is also the size of the range 0x100 to 0x3AA5. The loop after it then shows that no
    // number is left out or used twice.
    EXPECT_EQ(pairs, 94u * 157u);
    for (uint32_t v = DENSE_FIRST; v <= DENSE_LAST; ++v)
        ASSERT_EQ(hits[v], 1) << std::hex << v;
}

} // namespace
