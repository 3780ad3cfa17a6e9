// End-to-end tests of the built UCS-4BE%BIG5 module, loaded with dlopen and driven through
// its entry points as an application would.
#include "generic_iconv/icv.h"
#include "tests/module_loader.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using test::bytes;
using test::FAIL;
using test::hex;
using test::ucs4;
using test::ucs4_text;

namespace {

const std::string MODULE_PATH = std::string(ICV_MODULE_DIR) + "/UCS-4BE%BIG5.so";

class Module : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test calls through
    // an unresolved entry point.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(m.load(MODULE_PATH)); }

    // Zero flags go through _icv_open and others through _icv_open_attr, so the tests exercise
    // both. The caller closes the handle.
    void *open(int flags = 0)
    {
        void *cd = flags ? m.open_attr(flags, nullptr) : m.open();
        EXPECT_NE(cd, test::OPEN_FAILED);
        return cd;
    }
    // Runs one call on a handle that stays open, for tests that continue after an error or change
    // settings between calls.
    test::call_result convert(void *cd, const std::string &in, size_t room)
    {
        return test::convert(m.iconv, cd, in, room);
    }
    // Opens with flags, converts in one call with ample room, closes.
    test::call_result once(const std::string &in, int flags = 0, size_t room = 4096)
    {
        void *cd = open(flags);
        test::call_result r = convert(cd, in, room);
        m.close(cd);
        return r;
    }
    test::call_result iconvstr(const std::string &in, int flags, size_t room)
    {
        // One byte more than the module is told about, with a known value, so that a write past
        // the given room shows up.
        std::string out(room + 1, '\x5A');
        size_t inlen = in.size();
        size_t outlen = room;
        errno = 0;
        size_t r = m.iconvstr(in.data(), &inlen, out.data(), &outlen, flags);
        EXPECT_EQ(out[room], '\x5A') << "write past the output area";
        // In order: result, errno, the bytes written, input left and room left.
        return {r, errno, out.substr(0, room - outlen), inlen, outlen};
    }
    // The module gets a local copy of value and may overwrite it with its reply. out receives that
    // copy even when the request fails, which lets a test check that a refused request left the
    // argument alone.
    int ctl(void *cd, int request, int value, int *out = nullptr)
    {
        int arg = value;
        errno = 0;
        int r = m.iconvctl(cd, request, &arg);
        if (out != nullptr)
            *out = arg;
        return r;
    }

    // The test framework builds a new fixture for each test, so each loads the module itself and
    // unloads it at the end.
    test::module m;
};

TEST_F(Module, ExportsVersionOne)
{
    EXPECT_EQ(*m.lib_version, 1);
}

// One conversion call from a fresh handle: input, flags, output room and what is observed.
struct call_case {
    const char *name;
    std::string in;
    int flags;
    size_t room;
    // On success, the number of input bytes in characters BIG5 lacks: 4 for one such character, 8
    // for two. On an error it is FAIL and err says why.
    size_t result;
    int err;
    std::string out;
    // Counts from the first character not converted, so the caller knows where to resume.
    size_t in_left;
};

TEST_F(Module, ConversionCalls)
{
    // Needs three bytes of output, two for U+4E00 and one for U+0041, hence the rooms of 3, 2 and
    // 1 below.
    const std::string two = bytes("00 00 4E 00 00 00 00 41");
    const std::string e9 = bytes("00 00 00 E9");
    const std::string surrogate = bytes("00 00 D8 00");
    // An error leaves the character that caused it unread. With room 2 the first character fits
    // and 4 input bytes remain; with room 1 all 8 do. With no room at all, even a byte-order mark,
    // which would write nothing, gives E2BIG.
    const call_case cases[] = {
        {"both fit", two, 0, 3, 0, 0, bytes("A4 40 41"), 0},
        {"room for the first only", two, 0, 2, FAIL, E2BIG, bytes("A4 40"), 4},
        {"room for neither", two, 0, 1, FAIL, E2BIG, "", 8},
        {"no room, input producing nothing", bytes("00 00 FE FF"), 0, 0, FAIL, E2BIG, "", 4},
        {"no input", "", 0, 8, 0, 0, "", 0},
        {"byte-order mark alone", bytes("00 00 FE FF"), 0, 8, 0, 0, "", 0},
        {"byte-order mark anywhere", bytes("00 00 00 41 00 00 FE FF 00 00 00 42 00 00 FE FF"), 0,
         8, 0, 0, "AB", 0},
        {"incomplete last character", bytes("00 00 4E 00 00 00"), 0, 8, FAIL, EINVAL,
         bytes("A4 40"), 2},
        {"NUL is written", bytes("00 00 00 41 00 00 00 00 00 00 00 42"), 0, 8, 0, 0,
         bytes("41 00 42"), 0},
        {"unrepresentable counts its bytes", e9, 0, 8, 4, 0, "?", 0},
        {"two unrepresentable", e9 + e9, 0, 8, 8, 0, "??", 0},
        {"illegal stops in front", bytes("00 00 00 41") + surrogate, 0, 8, FAIL, EILSEQ, "A", 4},
        {"illegal dropped", bytes("00 00 00 41") + surrogate + bytes("00 00 00 42"),
         BHV_DROP_ILLEGAL, 8, 0, 0, "AB", 0},
        {"little-endian mark is illegal", bytes("FF FE 00 00"), 0, 8, FAIL, EILSEQ, "", 4},
        {"FFFE in plane 0 is illegal", bytes("00 00 FF FE"), 0, 8, FAIL, EILSEQ, "", 4},
        {"FFFE in plane 1 is a character BIG5 lacks", bytes("00 01 FF FE"), 0, 8, 4, 0, "?", 0},
        {"top bit set", bytes("80 00 00 00"), 0, 8, FAIL, EILSEQ, "", 4},
        {"largest accepted value", bytes("7F FF FF FF"), 0, 8, 4, 0, "?", 0},
    };
    for (const call_case &c : cases) {
        SCOPED_TRACE(c.name);
        test::call_result r = once(c.in, c.flags, c.room);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(hex(r.out), hex(c.out));
        EXPECT_EQ(r.in_left, c.in_left);
    }
}

TEST_F(Module, RetryAfterE2bigWritesTheCharacterOnce)
{
    void *cd = open();
    const std::string in = bytes("00 00 00 41 00 00 4E 00");
    // The letter takes one of the two bytes and the next character needs two, so it is held back
    // whole and not split.
    test::call_result r = convert(cd, in, 2);
    EXPECT_EQ(r.result, FAIL);
    EXPECT_EQ(r.err, E2BIG);
    EXPECT_EQ(hex(r.out), "41");
    // The next call resumes at offset 4, which is only right if exactly one character was read.
    ASSERT_EQ(r.in_left, 4u);
    r = convert(cd, in.substr(4), 2);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(hex(r.out), "A4 40");
    m.close(cd);
}

// What each behaviour flag writes for a character BIG5 lacks (U+00E9) and for an illegal
// value (a surrogate, and a value with the top bit set).
TEST_F(Module, PoliciesForUnrepresentableAndIllegalCharacters)
{
    struct policy_case {
        const char *name;
        std::string in;
        int flags;
        // Characters BIG5 lacks count 4 whether they are replaced, dropped or escaped. Illegal
        // values handled by a policy count 0.
        size_t result;
        int err;
        std::string out;
    };
    const std::string e9 = bytes("00 00 00 E9");
    const std::string sur = bytes("00 00 D8 00");
    // The combined rows fix the precedence: dropping wins over the hex escape and over
    // substitution, and substitution wins over the hex escape. An escape writes six characters for
    // each of the four input bytes, 24 in all.
    const policy_case cases[] = {
        {"default replacement", e9, 0, 4, 0, "?"},
        {"drop", e9, BHV_DROP_NON_ID, 4, 0, ""},
        {"hex", e9, BHV_HEX_NON_ID, 4, 0, "NI--00NI--00NI--00NI--E9"},
        {"drop before hex", e9, BHV_DROP_NON_ID | BHV_HEX_NON_ID, 4, 0, ""},
        {"translit without library", e9, BHV_TRANSLIT_NON_ID, 4, 0, "?"},
        {"illegal, no policy", sur, 0, FAIL, EILSEQ, ""},
        {"illegal hex", sur, BHV_HEX_ILLEGAL, 0, 0, "IL--00IL--00IL--D8IL--00"},
        {"illegal subst", sur, BHV_SUBST_ILLEGAL, 0, 0, "?"},
        {"illegal drop", sur, BHV_DROP_ILLEGAL, 0, 0, ""},
        {"drop before subst", sur, BHV_DROP_ILLEGAL | BHV_SUBST_ILLEGAL, 0, 0, ""},
        {"subst before hex", sur, BHV_SUBST_ILLEGAL | BHV_HEX_ILLEGAL, 0, 0, "?"},
        {"top bit hex", bytes("80 00 00 00"), BHV_HEX_ILLEGAL, 0, 0, "IL--80IL--00IL--00IL--00"},
        {"illegal policies leave characters alone", e9, BHV_DROP_ILLEGAL, 4, 0, "?"},
        {"unused bits change nothing", e9 + bytes("00 00 4E 00"), 0x0008, 4, 0, "?\xA4\x40"},
    };
    for (const policy_case &c : cases) {
        SCOPED_TRACE(c.name);
        test::call_result r = once(c.in, c.flags);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Module, EscapeThatDoesNotFitIsWrittenLaterWhole)
{
    void *cd = open(BHV_HEX_NON_ID);
    const std::string in = bytes("00 00 00 41 00 00 00 E9");
    // The letter leaves 23 bytes, one fewer than the 24 the escape needs, so none of it is
    // written. The second call has exactly enough.
    test::call_result r = convert(cd, in, 24);
    EXPECT_EQ(r.err, E2BIG);
    EXPECT_EQ(r.out, "A");
    ASSERT_EQ(r.in_left, 4u);
    r = convert(cd, in.substr(4), 24);
    EXPECT_EQ(r.result, 4u);
    EXPECT_EQ(r.out, "NI--00NI--00NI--00NI--E9");
    m.close(cd);
}

TEST_F(Module, FlushAndReset)
{
    void *cd = open();
    test::call_result r = test::flush(m.iconv, cd, 8);
    EXPECT_EQ(r.result, 0u);
    // The flush writes nothing, so the room is still the full 8 bytes.
    EXPECT_EQ(r.out_left, 8u);

    // Without an output buffer: nothing is read or written, and both counts may be null.
    errno = 0;
    EXPECT_EQ(m.iconv(cd, nullptr, nullptr, nullptr, nullptr), 0u);
    // A missing buffer may be given as a null argument or as a pointer to a null pointer; both
    // must be accepted, for output here and for input below.
    char *null_out = nullptr;
    size_t left = 5;
    EXPECT_EQ(m.iconv(cd, nullptr, nullptr, &null_out, &left), 0u);
    EXPECT_EQ(left, 5u);
    const char *null_in = nullptr;
    EXPECT_EQ(m.iconv(cd, &null_in, nullptr, nullptr, nullptr), 0u);

    // Converting goes on normally after a reset.
    r = convert(cd, bytes("00 00 00 41"), 4);
    EXPECT_EQ(r.out, "A");
    m.close(cd);
}

TEST_F(Module, NullHandle)
{
    errno = 0;
    EXPECT_EQ(m.iconv(nullptr, nullptr, nullptr, nullptr, nullptr), FAIL);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    m.close(nullptr);
    // Closing returns nothing, so errno is the only sign of the error.
    EXPECT_EQ(errno, EBADF);
    int arg = 0;
    errno = 0;
    EXPECT_EQ(m.iconvctl(nullptr, CTL_GET_BEHAVIOR, &arg), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(Module, ControlRequests)
{
    void *cd = open(BHV_TRANSLIT_NON_ID);
    // Starts at a value that is not an expected reply, so a request that wrote nothing would be
    // noticed.
    int v = -1;
    EXPECT_EQ(ctl(cd, CTL_GET_BEHAVIOR, 0, &v), 0);
    EXPECT_EQ(v, 0x4000);
    EXPECT_EQ(ctl(cd, CTL_GET_TRANSLIT, 0, &v), 0);
    EXPECT_EQ(v, 1);

    // 0x0100 alone is enough for the drop query to answer 1, and switching dropping off clears it
    // again.
    EXPECT_EQ(ctl(cd, CTL_SET_BEHAVIOR, 0x0100), 0);
    EXPECT_EQ(ctl(cd, CTL_GET_DROP, 0, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ctl(cd, CTL_SET_DROP, 0), 0);
    EXPECT_EQ(ctl(cd, CTL_GET_BEHAVIOR, 0, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ctl(cd, CTL_SET_BEHAVIOR, 0x0003), 0);
    EXPECT_EQ(ctl(cd, CTL_SET_DROP, 7), 0);
    EXPECT_EQ(ctl(cd, CTL_GET_BEHAVIOR, 0, &v), 0);
    // A nonzero argument, here 7, counts as on and sets 0x0900; the bits 0x0003 set before are
    // kept, giving 0x0903.
    EXPECT_EQ(v, 0x0903);
    EXPECT_EQ(ctl(cd, CTL_SET_TRANSLIT, 1), 0);
    EXPECT_EQ(ctl(cd, CTL_GET_BEHAVIOR, 0, &v), 0);
    // Transliteration adds only its own bit: 0x0903 | 0x4000 = 0x4903.
    EXPECT_EQ(v, 0x4903);
    EXPECT_EQ(ctl(cd, CTL_SET_TRANSLIT, 0), 0);
    EXPECT_EQ(ctl(cd, CTL_GET_TRANSLIT, 0, &v), 0);
    EXPECT_EQ(v, 0);
    // Passes 9 in so that the 0 read back must have been written by the module.
    EXPECT_EQ(ctl(cd, CTL_GET_TRIVIAL, 9, &v), 0);
    EXPECT_EQ(v, 0);

    // All 32 bits are stored as they are.
    EXPECT_EQ(ctl(cd, CTL_SET_BEHAVIOR, -1), 0);
    EXPECT_EQ(ctl(cd, CTL_GET_BEHAVIOR, 0, &v), 0);
    EXPECT_EQ(v, -1);

    for (int request : {0, 8, -1}) {
        SCOPED_TRACE(request);
        v = 1234;
        EXPECT_EQ(ctl(cd, request, 1234, &v), -1);
        EXPECT_EQ(errno, ENOTSUP);
        // A refused request must leave the caller's argument as it was.
        EXPECT_EQ(v, 1234);
    }
    errno = 0;
    EXPECT_EQ(m.iconvctl(cd, CTL_GET_BEHAVIOR, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    m.close(cd);
}

TEST_F(Module, ControlRequestsChangeTheNextConversion)
{
    // One handle is used throughout, which shows that the settings are consulted at each
    // conversion and not fixed when it is opened.
    void *cd = open();
    const std::string e9 = bytes("00 00 00 E9");
    EXPECT_EQ(convert(cd, e9, 8).out, "?");
    EXPECT_EQ(ctl(cd, CTL_SET_DROP, 1), 0);
    EXPECT_EQ(convert(cd, e9, 8).out, "");
    // Setting the behaviour replaces all the flags. The earlier drop setting has to go, since
    // dropping would win over the escape.
    EXPECT_EQ(ctl(cd, CTL_SET_BEHAVIOR, BHV_HEX_NON_ID), 0);
    EXPECT_EQ(convert(cd, e9, 32).out, "NI--00NI--00NI--00NI--E9");
    m.close(cd);
}

TEST_F(Module, Iconvstr)
{
    struct str_case {
        const char *name;
        std::string in;
        int flags;
        size_t room;
        size_t result;
        int err;
        std::string out;
        size_t in_left;
    };
    const std::string nul_mid = bytes("00 00 00 41 00 00 00 00 00 00 00 42");
    const std::string partial = bytes("00 00 00 41 00 00");
    const std::string sur = bytes("00 00 00 41 00 00 D8 00 00 00 00 42");
    // Unlike the handle-based call, this one stops at a NUL and leaves it unread: 4 of 12 bytes
    // are consumed, so 8 remain. Only the low two flag bits act, so the drop and hex flags still
    // give a plain question mark. An incomplete end is replaced as one unit and consumed.
    const str_case cases[] = {
        {"NUL ends the string", nul_mid, 0, 8, 0, 0, "A", 8},
        {"NUL skipped", nul_mid, BHV_SKIP_NUL, 8, 0, 0, "AB", 0},
        {"incomplete end", partial, 0, 8, FAIL, EINVAL, "A", 2},
        {"incomplete end replaced", partial, BHV_SUBST_ILLEGAL, 8, 0, 0, "A?", 0},
        {"illegal", sur, 0, 8, FAIL, EILSEQ, "A", 8},
        {"illegal replaced", sur, BHV_SUBST_ILLEGAL, 8, 0, 0, "A?B", 0},
        {"all flags act as 0x3", sur, -1, 8, 0, 0, "A?B", 0},
        {"flags beyond the low two are dropped", bytes("00 00 00 E9"),
         BHV_DROP_NON_ID | BHV_HEX_NON_ID, 8, 4, 0, "?", 0},
        {"output too small", bytes("00 00 4E 00 00 00 4E 00"), 0, 3, FAIL, E2BIG, bytes("A4 40"),
         4},
        {"unrepresentable counted", bytes("00 00 00 E9 00 00 00 41"), 0, 8, 4, 0, "?A", 0},
    };
    for (const str_case &c : cases) {
        SCOPED_TRACE(c.name);
        test::call_result r = iconvstr(c.in, c.flags, c.room);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(hex(r.out), hex(c.out));
        EXPECT_EQ(r.in_left, c.in_left);
    }
}

// Every value of the Basic Multilingual Plane converts as the table says: ASCII as itself,
// table characters to their code, "?" with a result of 4 where BIG5 has none, EILSEQ for
// surrogates and the two non-characters.
TEST_F(Module, EveryBmpValue)
{
    // Taken from the loaded module, so the expectations follow the table of the binary under test.
    auto *tab = reinterpret_cast<const code_pair *>(dlsym(m.lib, "unicode_big5_tab"));
    ASSERT_NE(tab, nullptr);
    std::vector<std::string> expected_code(0x10000);
    // The high byte goes first: a value of 0xA440 becomes A4 40. The key is used as an index, so
    // it must not exceed 0xFFFF. Entries left empty mean that BIG5 has no code.
    for (int i = 0; i < 13710; ++i)
        expected_code[tab[i].key] = std::string{static_cast<char>(tab[i].value >> 8),
                                                static_cast<char>(tab[i].value & 0xFF)};
    // One handle serves all 65536 values, so an illegal one must leave nothing behind that affects
    // the next call.
    void *cd = open();
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        test::call_result r = convert(cd, ucs4({u}), 4);
        const bool illegal = (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF;
        if (illegal) {
            // A fatal assertion ends the loop at the first wrong value instead of reporting
            // thousands.
            ASSERT_EQ(r.result, FAIL) << std::hex << u;
            ASSERT_EQ(r.err, EILSEQ) << std::hex << u;
            ASSERT_EQ(r.in_left, 4u) << std::hex << u;
            continue;
        }
        ASSERT_EQ(r.in_left, 0u) << std::hex << u;
        // The byte-order mark is read but writes nothing, so it is checked before the table and
        // the replacement.
        if (u == 0xFEFF) {
            ASSERT_EQ(r.out, "");
        } else if (u < 0x80) {
            ASSERT_EQ(r.out, std::string(1, static_cast<char>(u))) << std::hex << u;
            ASSERT_EQ(r.result, 0u);
        } else if (!expected_code[u].empty()) {
            ASSERT_EQ(r.out, expected_code[u]) << std::hex << u;
            ASSERT_EQ(r.result, 0u);
        } else {
            ASSERT_EQ(r.out, "?") << std::hex << u;
            ASSERT_EQ(r.result, 4u) << std::hex << u;
        }
    }
    m.close(cd);
}

TEST_F(Module, LocaleFunctionsAreExported)
{
    wchar_t wc = 0;
    EXPECT_EQ(m.mbtowc(nullptr, &wc, "\xA4\x40", 2), 2);
    // The wide character is the module's own number for A4 40, not the code point U+4E00. Both
    // directions accept a null first argument.
    EXPECT_EQ(wc, 0x2D7);
    char mb[2];
    EXPECT_EQ(m.wctomb(nullptr, mb, 0x2D7), 2);
    // wctomb adds no terminator, so the length is given explicitly.
    EXPECT_EQ(std::string(mb, 2), "\xA4\x40");
}

// The same module, built to load the test transliteration library.
class TranslitModule : public Module {
protected:
    // Replaces the base SetUp without calling it, so that m is loaded from the other directory.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m.load(std::string(ICV_TEST_MODULE_DIR) + "/UCS-4BE%BIG5.so"));
        // dlopen hands out the same instance of a library already loaded, so what is set through
        // this handle is what the module's conversions get to see.
        lib = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW);
        ASSERT_NE(lib, nullptr) << dlerror();
        set = reinterpret_cast<void (*)(int, const uint32_t *, uint32_t, uint32_t)>(
            dlsym(lib, "fake_translit_set"));
        ASSERT_NE(set, nullptr);
    }
    // Gives up only this reference; the module itself is unloaded later, with the fixture.
    void TearDown() override { dlclose(lib); }

    void *lib = nullptr;
    // Sets the next replies: the result, the values, how many there are, and the byte count to
    // report.
    void (*set)(int, const uint32_t *, uint32_t, uint32_t) = nullptr;
};

TEST_F(TranslitModule, TransliterationResults)
{
    struct translit_case {
        const char *name;
        int result;
        std::vector<uint32_t> values;
        // The size the library claims in bytes, which may disagree with the values: two values are
        // 8 bytes.
        uint32_t count;
        std::string out;
    };
    // A reply is used only if it was accepted, its count is a whole number of values within the
    // area, and BIG5 has each value. Otherwise the question mark is written. An accepted empty
    // reply writes nothing.
    const translit_case cases[] = {
        {"two values", 1, {0x41, 0x42}, 8, "AB"},
        {"a value BIG5 has", 1, {0x4E00}, 4, "\xA4\x40"},
        {"empty", 1, {}, 0, ""},
        {"refused", 0, {0x41}, 4, "?"},
        {"a value BIG5 lacks", 1, {0x41, 0xE9}, 8, "?"},
        {"count beyond the area", 1, {0x41}, 36, "?"},
        {"count not whole values", 1, {0x41, 0x42}, 6, "?"},
        {"huge count", 1, {0x41}, 0xFFFFFFF0u, "?"},
    };
    for (const translit_case &c : cases) {
        SCOPED_TRACE(c.name);
        set(c.result, c.values.data(), static_cast<uint32_t>(c.values.size()), c.count);
        // The Z after the character shows that conversion goes on in step, whatever the reply was.
        test::call_result r = once(bytes("00 00 00 E9 00 00 00 5A"), BHV_TRANSLIT_NON_ID);
        // A transliterated character still counts its 4 input bytes.
        EXPECT_EQ(r.result, 4u);
        EXPECT_EQ(hex(r.out), hex(c.out + "Z"));
    }
    // Escaping and dropping come before transliteration.
    set(1, nullptr, 0, 0);
    EXPECT_EQ(once(bytes("00 00 00 E9"), BHV_TRANSLIT_NON_ID | BHV_DROP_NON_ID).out, "");
    // The library would now answer with the letter X, so getting the escape shows that its reply
    // was not used.
    uint32_t x = 0x58;
    set(1, &x, 1, 4);
    EXPECT_EQ(once(bytes("00 00 00 E9"), BHV_TRANSLIT_NON_ID | BHV_HEX_NON_ID).out,
              "NI--00NI--00NI--00NI--E9");
    // Without the flag the library is not asked.
    EXPECT_EQ(once(bytes("00 00 00 E9"), 0).out, "?");
}

} // namespace
