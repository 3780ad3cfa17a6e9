// The UTF-8 descriptor, called through the descriptor the built module exports: the reader
// and writer on their edges, exhaustive checks over short sequences and all scalar values,
// and UTF-8 input through the engine's policies and across cut input.
#include "framework/icvfw.h"
#include "generic_iconv/generic_iconv.h"
#include "tests/test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t UNSET = 0x5A5A5A5A;

// utf8_desc as exported by the UTF-8%BIG5 module.
struct utf8_module {
    void *lib = dlopen(ICV_MODULE_DIR "/UTF-8%BIG5.so", RTLD_NOW | RTLD_LOCAL);
    const encoding_desc *desc =
        lib != nullptr ? static_cast<const encoding_desc *>(dlsym(lib, "utf8_desc")) : nullptr;
    ~utf8_module()
    {
        if (lib != nullptr)
            dlclose(lib);
    }
};

const encoding_desc &utf8()
{
    static const utf8_module m;
    if (m.desc == nullptr)
        abort();
    return *m.desc;
}

struct read_out {
    size_t n;
    int status;
    uint32_t inc;
};

read_out read(const std::string &in)
{
    iconv_state st{};
    uint32_t inc = UNSET;
    size_t n =
        utf8().read_char(&st, reinterpret_cast<const unsigned char *>(in.data()), in.size(), &inc);
    return {n, st.status, inc};
}

struct read_case {
    const char *name;
    const char *in;
    size_t n;
    int status;
    uint32_t inc; // UNSET: not stored
};

const read_case READ_CASES[] = {
    {"ascii", "41 42", 1, 0, 0x41},
    {"nul", "00", 1, 0, 0},
    {"two_bytes", "C3 A9 41", 2, 0, 0xE9},
    {"three_bytes", "E4 B8 80", 3, 0, 0x4E00},
    {"four_bytes", "F0 9F 98 80", 4, 0, 0x1F600},
    {"first_two_byte", "C2 80", 2, 0, 0x80},
    {"first_three_byte", "E0 A0 80", 3, 0, 0x800},
    {"first_four_byte", "F0 90 80 80", 4, 0, 0x10000},
    {"last_scalar", "F4 8F BF BF", 4, 0, 0x10FFFF},
    {"below_surrogates", "ED 9F BF", 3, 0, 0xD7FF},
    {"above_surrogates", "EE 80 80", 3, 0, 0xE000},
    {"byte_order_mark", "EF BB BF", 3, 0, 0xFEFF},
    {"noncharacter_fffe", "EF BF BE", 3, 0, 0xFFFE},

    // Illegal: the unit is the longest proper start of a character, at least one byte.
    {"continuation", "80 41", 1, EILSEQ, UNSET},
    {"overlong_c0", "C0 80", 1, EILSEQ, UNSET},
    {"overlong_c1", "C1 BF", 1, EILSEQ, UNSET},
    {"overlong_e0", "E0 9F BF", 1, EILSEQ, UNSET},
    {"overlong_f0", "F0 8F BF BF", 1, EILSEQ, UNSET},
    {"surrogate_first", "ED A0 80", 1, EILSEQ, UNSET},
    {"surrogate_last", "ED BF BF", 1, EILSEQ, UNSET},
    {"above_10ffff", "F4 90 80 80", 1, EILSEQ, UNSET},
    {"lead_f5", "F5 80 80 80", 1, EILSEQ, UNSET},
    {"five_byte_form", "F8 88 80 80 80", 1, EILSEQ, UNSET},
    {"byte_ff", "FF", 1, EILSEQ, UNSET},
    {"cut_after_lead", "C3 41", 1, EILSEQ, UNSET},
    {"cut_by_a_lead", "C3 C3 A9", 1, EILSEQ, UNSET},
    {"cut_after_two", "E4 B8 41", 2, EILSEQ, UNSET},
    {"cut_after_three", "F0 9F 98 41", 3, EILSEQ, UNSET},
    {"cut_at_end_already_bad", "ED A0", 1, EILSEQ, UNSET},
    {"overlong_at_end", "E0 80", 1, EILSEQ, UNSET},

    // The input ends inside a character: nothing is consumed.
    {"end_after_lead", "C3", 0, EINVAL, UNSET},
    {"end_after_e4", "E4", 0, EINVAL, UNSET},
    {"end_after_two", "E4 B8", 0, EINVAL, UNSET},
    {"end_after_three", "F0 9F 98", 0, EINVAL, UNSET},
    {"end_in_last_plane", "F4 8F", 0, EINVAL, UNSET},
};

TEST(Utf8, Reader)
{
    for (const read_case &c : READ_CASES) {
        SCOPED_TRACE(c.name);
        const read_out r = read(test::bytes(c.in));
        EXPECT_EQ(r.n, c.n);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.inc, c.inc);
    }
}

// The bytes the writer makes of inc with `room` bytes, or "E2BIG".
std::string write(uint32_t inc, size_t room)
{
    iconv_state st{};
    unsigned char buf[8] = {};
    int n = utf8().output_char(&st, inc, buf, room);
    if (n <= 0)
        return st.status == E2BIG && n == 0 ? "E2BIG" : "failed";
    return test::hex(std::string(reinterpret_cast<char *>(buf), static_cast<size_t>(n)));
}

TEST(Utf8, Writer)
{
    const struct {
        uint32_t inc;
        size_t room;
        const char *out;
    } cases[] = {
        {0x41, 1, "41"},
        {0, 1, "00"},
        {0x7F, 4, "7F"},
        {0x80, 2, "C2 80"},
        {0x7FF, 2, "DF BF"},
        {0x800, 3, "E0 A0 80"},
        {0xFEFF, 3, "EF BB BF"},
        {0xFFFF, 3, "EF BF BF"},
        {0x10000, 4, "F0 90 80 80"},
        {0x10FFFF, 4, "F4 8F BF BF"},
        {0x41, 0, "E2BIG"},
        {0xE9, 1, "E2BIG"},
        {0x4E00, 2, "E2BIG"},
        {0x1F600, 3, "E2BIG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inc);
        EXPECT_EQ(write(c.inc, c.room), c.out);
    }
}

bool is_scalar(uint64_t u)
{
    return u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF);
}

// Every scalar value is written in its shortest form and read back whole; UTF-8 takes
// exactly the scalar values from UCS-4.
TEST(Utf8, EveryScalarValueRoundTrips)
{
    const encoding_desc &d = utf8();
    size_t accepted = 0;
    for (uint64_t u = 0; u <= 0x110010; ++u) {
        uint32_t v = static_cast<uint32_t>(u), inc = UNSET;
        const int r = d.ucs4_to_inc(&inc, &v, sizeof v);
        ASSERT_EQ(r, is_scalar(u) ? 4 : 0) << u;
        if (r == 0)
            continue;
        ++accepted;
        ASSERT_EQ(inc, v);
        iconv_state st{};
        unsigned char buf[4];
        const int n = d.output_char(&st, inc, buf, sizeof buf);
        ASSERT_EQ(n, u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4) << u;
        uint32_t back = UNSET;
        ASSERT_EQ(d.read_char(&st, buf, static_cast<size_t>(n), &back), static_cast<size_t>(n));
        ASSERT_EQ(st.status, 0);
        ASSERT_EQ(back, v);
    }
    EXPECT_EQ(accepted, 0x110000u - 0x800u);
    for (uint32_t v : {0x110000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        uint32_t inc = UNSET;
        EXPECT_EQ(d.ucs4_to_inc(&inc, &v, sizeof v), 0);
        EXPECT_EQ(inc, UNSET);
    }
}

// Over every input of one to three bytes: a whole character is read only from exactly the
// writer's form of a scalar value, and an illegal unit is a proper start of a character
// that the next byte does not continue.
TEST(Utf8, ShortSequencesExhaustively)
{
    const encoding_desc &d = utf8();
    size_t whole[4] = {};
    for (size_t len = 1; len <= 3; ++len) {
        for (uint32_t x = 0; x < (1u << (8 * len)); ++x) {
            unsigned char in[3];
            for (size_t i = 0; i < len; ++i)
                in[i] = static_cast<unsigned char>(x >> (8 * (len - 1 - i)));
            iconv_state st{};
            uint32_t inc = UNSET;
            const size_t n = d.read_char(&st, in, len, &inc);
            if (st.status == 0 && n == len) {
                ++whole[len];
                unsigned char again[4];
                ASSERT_EQ(d.output_char(&st, inc, again, sizeof again), static_cast<int>(len));
                ASSERT_EQ(memcmp(again, in, len), 0) << x;
            } else if (st.status == EILSEQ && n > 1) {
                // The unit alone is incomplete, not illegal.
                iconv_state st2{};
                ASSERT_EQ(d.read_char(&st2, in, n, &inc), 0u) << x;
                ASSERT_EQ(st2.status, EINVAL) << x;
            } else if (st.status == EINVAL) {
                ASSERT_EQ(n, 0u);
            }
        }
    }
    EXPECT_EQ(whole[1], 0x80u);
    EXPECT_EQ(whole[2], 0x800u - 0x80u);
    EXPECT_EQ(whole[3], 0x10000u - 0x800u - 0x800u); // without the surrogates
}

// UTF-8 input through the engine's policies: a policy acts on each illegal unit, and the
// byte that broke a sequence is read again.
TEST(Utf8, IllegalAndUnrepresentableInputThroughTheModule)
{
    const struct {
        const char *name;
        int flags;
        const char *in;
        const char *out;
        size_t result;
    } cases[] = {
        {"cut_dropped", ICVFW_DROP_ILLEGAL, "E4 B8 41", "41", 0},
        {"cut_replaced_once", ICVFW_SUBST_ILLEGAL, "E4 B8 41", "3F 41", 0},
        {"cut_escaped", ICVFW_HEX_ILLEGAL, "E4 B8 41", "49 4C 2D 2D 45 34 49 4C 2D 2D 42 38 41", 0},
        {"surrogate_three_units", ICVFW_SUBST_ILLEGAL, "ED A0 80 41", "3F 3F 3F 41", 0},
        {"overlong_two_units", ICVFW_SUBST_ILLEGAL, "C0 AF", "3F 3F", 0},
        {"not_in_big5", 0, "C3 A9 E4 B8 80", "3F A4 40", 2},
        {"not_in_big5_escaped", ICVFW_HEX_NON_ID, "C3 A9", "4E 49 2D 2D 43 33 4E 49 2D 2D 41 39",
         2},
        {"emoji_counts_four", ICVFW_DROP_NON_ID, "F0 9F 98 80 41", "41", 4},
        {"byte_order_mark_is_a_character", 0, "EF BB BF E4 B8 80", "3F A4 40", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        icvfw_error err;
        icvfw_conv *cd = icvfw_open("UTF-8", "BIG5", c.flags, ICV_MODULE_DIR, &err);
        ASSERT_NE(cd, nullptr) << err.message;
        const auto r = test::convert(icvfw_iconv, cd, test::bytes(c.in), 64);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.in_left, 0u);
        EXPECT_EQ(test::hex(r.out), c.out);
        icvfw_close(cd);
    }
}

// Cutting the input anywhere and handing the rest over in a second call gives the bytes
// of converting it whole, in both directions.
TEST(Utf8, AnyCutGivesTheWholeConversion)
{
    const struct {
        const char *from, *to, *text;
    } cases[] = {
        {"UTF-8", "BIG5", "41 E4 B8 80 C3 A9 F0 9F 98 80 00 E4 B8 AD 5A"},
        {"BIG5", "UTF-8", "41 A4 40 A1 41 00 A4 A4 5A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        const std::string text = test::bytes(c.text);
        icvfw_conv *cd = icvfw_open(c.from, c.to, 0, ICV_MODULE_DIR, nullptr);
        ASSERT_NE(cd, nullptr);
        const std::string whole = test::convert(icvfw_iconv, cd, text, 64).out;
        for (size_t k = 0; k <= text.size(); ++k) {
            SCOPED_TRACE(k);
            const auto a = test::convert(icvfw_iconv, cd, text.substr(0, k), 64);
            const auto b = test::convert(icvfw_iconv, cd, text.substr(k - a.in_left), 64);
            EXPECT_EQ(b.in_left, 0u);
            EXPECT_EQ(test::hex(a.out + b.out), test::hex(whole));
        }
        icvfw_close(cd);
    }
}

} // namespace
