// The built module converts the same with and without its shortcut for runs of ordinary
// characters: on named boundary cases, on random text, flags and cuttings, and on every
// UCS-4 value up to U+10FFFF and the edges above.
#include "tests/convert_run_diff.h"
#include "tests/module_loader.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using test::ucs4;
using test::ucs4_text;

namespace {

const std::string MODULE_PATH = std::string(ICV_MODULE_DIR) + "/UCS-4BE%BIG5.so";
// Longer than the inputs built here, so a step of this size offers all that is left of one. At
// half the range of size_t, adding a small position to it does not wrap around.
constexpr size_t ALL = static_cast<size_t>(-1) / 2; // the whole rest of the input
// dlsym yields only the address of the table, not its length, so this count must match the table
// built into the module. If it were larger, hanzi() would read past the last pair.
constexpr size_t TABLE_LEN = 13710;

// Each test gets a fresh fixture and so loads the module again. The characters for the input come
// from the table inside that same module, which guarantees they are ones it has codes for.
class ConvertRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A failed ASSERT inside load() only returns from load(). The wrapper ends SetUp as well,
        // so that dlsym is not called with a library handle that was never set.
        ASSERT_NO_FATAL_FAILURE(m.load(MODULE_PATH));
        table = static_cast<const code_pair *>(dlsym(m.lib, "unicode_big5_tab"));
        ASSERT_NE(table, nullptr);
        // This has to follow load(), which fills in the three entry points copied here.
        api = {m.open_attr, m.iconv, m.close};
    }
    void expect_same(const diff::scenario &s) { EXPECT_EQ(diff::compare(api, s), ""); }

    // n characters of the table, from its i-th pair on.
    std::string hanzi(size_t i, size_t n) const
    {
        std::string out;
        // The index wraps, so a run may start near the end of the table: i = 13709 with n = 2
        // takes the last pair and then the first.
        for (size_t k = 0; k < n; ++k)
            out += ucs4({table[(i + k) % TABLE_LEN].key});
        return out;
    }

    // table and api hold addresses inside the library that m loads, so they can be used only while
    // it stays loaded.
    test::module m;
    const code_pair *table = nullptr;
    diff::entry_points api{};
};

TEST_F(ConvertRun, NamedCases)
{
    // 16 characters are 64 bytes of UCS-4 and 16 bytes of BIG5. Two of these blocks therefore fill
    // a room of 32 exactly and overrun one of 31 by a single byte.
    const std::string a16 = ucs4_text("abcdefghijklmnop");
    // Three characters of two bytes each make 6 bytes of output. In a room of 7 one byte is left
    // over, which a following ASCII letter can use but another hanzi cannot.
    const std::string hz = hanzi(6000, 3);
    const std::string nul = ucs4({0});
    // 57 characters, 228 bytes of input: 41 ASCII characters and 16 hanzi give 73 bytes of output.
    // One call with a room of 64 thus cannot finish it.
    const std::string mixed = ucs4_text("ab") + hanzi(100, 5) + ucs4_text("c d") + hanzi(7000, 2) +
                              a16 + a16 + ucs4_text("\n") + hanzi(13000, 9) + ucs4_text("xyz");
    struct row {
        const char *name;
        diff::scenario s;
    };
    // A scenario is the input, the behaviour flags, whether it runs as a one-shot conversion, and
    // the steps. A step gives the input bytes offered, the output room and optionally a reset. In
    // the row for values above the BMP, 0x14E00 shares its low 16 bits with 0x4E00, which has a
    // code, so a lookup on a truncated value would produce a wrong character instead of finding
    // none.
    const std::vector<row> rows = {
        {"ASCII blocks and a tail", {a16 + a16 + ucs4_text("tail!"), 0, false, {{ALL, 4096}}}},
        {"ASCII filling the room exactly", {a16 + a16, 0, false, {{ALL, 32}}}},
        {"ASCII one byte short of the room", {a16 + a16, 0, false, {{ALL, 31}, {ALL, 4}}}},
        {"a hanzi with one byte of room", {hz, 0, false, {{ALL, 1}, {ALL, 2}, {ALL, 3}}}},
        {"ASCII in the last byte of room", {hz + ucs4_text("A") + hz, 0, false, {{ALL, 7}}}},
        {"NUL in a block of ASCII", {a16 + nul + a16, 0, false, {{ALL, 64}}}},
        {"NUL ends a one-shot conversion", {a16 + nul + a16, 0, true, {{ALL, 64}}}},
        {"NUL skipped in a one-shot conversion",
         {a16 + nul + a16 + nul, BHV_SKIP_NUL, true, {{ALL, 64}}}},
        {"NUL between hanzi", {hz + nul + hz, 0, false, {{ALL, 64}}}},
        {"NUL between hanzi, one-shot", {hz + nul + hz, 0, true, {{ALL, 64}}}},
        {"byte-order mark in the text",
         {ucs4_text("A") + ucs4({0xFEFF}) + hz, 0, false, {{ALL, 64}}}},
        {"no code: default", {ucs4_text("A") + ucs4({0xE9}) + hz, 0, false, {{ALL, 64}}}},
        {"no code: drop", {a16 + ucs4({0x20AC}) + hz, BHV_DROP_NON_ID, false, {{ALL, 64}}}},
        {"no code: escape", {hz + ucs4({0xFFE3}) + a16, BHV_HEX_NON_ID, false, {{ALL, 64}}}},
        {"illegal: fails",
         {ucs4_text("A") + ucs4({0xD800}) + ucs4_text("B"), 0, false, {{ALL, 64}}}},
        {"illegal: replaced", {hz + ucs4({0xDFFF}) + hz, BHV_SUBST_ILLEGAL, false, {{ALL, 64}}}},
        {"illegal: escaped", {a16 + ucs4({0x80000000}), BHV_HEX_ILLEGAL, false, {{ALL, 64}}}},
        {"above the BMP, also where the low half has a code",
         {ucs4_text("A") + ucs4({0x10000, 0x14E00, 0x7FFF4E00, 0xFFFF4E00}) + hz,
          0,
          false,
          {{ALL, 64}}}},
        {"an incomplete final character", {a16 + hz + std::string(2, '\0'), 0, false, {{ALL, 64}}}},
        {"an incomplete final character, one-shot",
         {hz + std::string(3, '\0'), BHV_SUBST_ILLEGAL, true, {{ALL, 64}}}},
        {"input cut inside characters",
         {mixed, 0, false, {{5, 64}, {5, 64}, {7, 64}, {3, 64}, {9, 2}}}},
        {"64-byte windows and 16-character pieces",
         {mixed, 0, false, {{64, 64}, {64, 64}, {ALL, 64}, {ALL, 64}}}},
        {"no room at all", {mixed, 0, false, {{ALL, 0}, {ALL, 1}}}},
        {"a reset between calls", {a16 + hz, 0, false, {{8, 16}, {0, 16, true}, {ALL, 16}}}},
        {"escape restoration selected",
         {ucs4_text("IL--41NI--42") + hz,
          BHV_UNHEX_ILLEGAL | BHV_UNHEX_NON_ID,
          false,
          {{ALL, 64}}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        expect_same(r.s);
    }
}

// Random text made of runs of one kind each, with random flags and cuttings.
TEST_F(ConvertRun, RandomTextFlagsAndCuttings)
{
    // The fixed seed repeats the same cases in each run. The standard fixes the output of mt19937,
    // and taking a remainder avoids the library distributions, whose results may differ between
    // implementations.
    std::mt19937 rng(20240611);
    // Yields 0 to n - 1, so n must not be zero. Callers add 1 where the upper bound itself has to
    // be possible.
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    // Values that leave the ordinary path: NUL, the byte-order mark, values without a BIG5 code,
    // both ends of the surrogates, and values beyond the BMP up to the edges of 32 bits.
    const uint32_t odd[] = {0,        0xFEFF,     0xE9,       0x20AC,    0x2574,  0xFFE3,
                            0xD800,   0xDFFF,     0xFFFE,     0xFFFF,    0x10000, 0x14E00,
                            0x10FFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    const uint32_t flag_bits[] = {BHV_SKIP_NUL,        BHV_SUBST_ILLEGAL, BHV_DROP_ILLEGAL,
                                  BHV_HEX_ILLEGAL,     BHV_DROP_NON_ID,   BHV_HEX_NON_ID,
                                  BHV_TRANSLIT_NON_ID, BHV_UNHEX_ILLEGAL, BHV_UNHEX_NON_ID};
    // Sizes cluster around 16, 32 and 64, one below and one above each, and the small ones cut a
    // four-byte character at each possible place.
    const size_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200};
    for (int iteration = 0; iteration < 3000; ++iteration) {
        diff::scenario s{{}, 0, pick(3) == 0, {}};
        for (size_t runs = 1 + pick(12); runs > 0; --runs) {
            size_t len = 1 + pick(40);
            switch (pick(4)) {
            case 0:
                for (size_t k = 0; k < len; ++k)
                    s.input += ucs4({static_cast<uint32_t>(0x20 + pick(0x5F))});
                break;
            case 1:
                s.input += hanzi(pick(TABLE_LEN), len);
                break;
            case 2:
                // One value only, whatever len says, so that it stands between runs of ordinary
                // characters.
                s.input += ucs4({odd[pick(std::size(odd))]});
                break;
            default:
                // The kind is drawn anew for each character, so ASCII and hanzi alternate in very
                // short stretches. The ASCII here includes NUL and the control characters.
                for (size_t k = 0; k < len; ++k)
                    s.input += pick(2) ? hanzi(pick(TABLE_LEN), 1)
                                       : ucs4({static_cast<uint32_t>(pick(0x80))});
            }
        }
        // One to three stray bytes leave an incomplete character at the end of a quarter of the
        // inputs.
        if (pick(4) == 0)
            s.input.append(1 + pick(3), '\0');
        // The two restoring flags keep the shortcut from being called at all, so they are drawn
        // less often. At 1 in 12 each, about 84 percent of the iterations have neither.
        for (uint32_t f : flag_bits)
            if (pick(f == BHV_UNHEX_ILLEGAL || f == BHV_UNHEX_NON_ID ? 12 : 5) == 0)
                s.flags |= f;
        // Up to seven steps. Half of the input sizes come from the list of edges, the others lie
        // anywhere from nothing to the whole input, and about one step in twenty asks for a reset.
        for (size_t n = pick(8); n > 0; --n)
            s.steps.push_back({pick(2) ? sizes[pick(std::size(sizes))] : pick(s.input.size() + 1),
                               sizes[pick(std::size(sizes))], pick(20) == 0});
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        std::string d = diff::compare(api, s);
        ASSERT_EQ(d, "") << "input " << test::hex(s.input) << " flags " << s.flags
                         << (s.via_iconvstr ? " one-shot" : "");
    }
}

// Every value up to U+10FFFF in order, then the edges above, in pieces of 4096 characters,
// as an ordinary and as a one-shot conversion.
TEST_F(ConvertRun, EveryValueUpToTheLastPlane)
{
    std::vector<uint32_t> values;
    for (uint32_t v = 0; v <= 0x10FFFF; ++v)
        values.push_back(v);
    // 0xFFFF0041 has the low half of the letter A, so a test for ASCII that looked at 16 bits only
    // would accept it.
    for (uint32_t v : {0x110000u, 0x1FFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFF0041u, 0xFFFFFFFFu})
        values.push_back(v);
    for (bool one_shot : {false, true}) {
        // The 0x110000 values fill exactly 272 pieces, so the six edge values form a last piece of
        // their own.
        for (size_t i = 0; i < values.size(); i += 4096) {
            std::string input;
            for (size_t k = i; k < values.size() && k < i + 4096; ++k)
                input += ucs4({values[k]});
            SCOPED_TRACE("from value " + std::to_string(values[i]));
            // The first piece begins with the value 0, which would end a one-shot conversion at
            // once. Skipping NUL lets the conversion go on to the values after it.
            ASSERT_EQ(diff::compare(api, {input, BHV_SKIP_NUL, one_shot, {{ALL, 4096}}}), "");
        }
    }
}

} // namespace
