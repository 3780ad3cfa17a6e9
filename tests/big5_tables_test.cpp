// Run-time checks of the BIG5 mapping tables: their invariants, the pairs per code range,
// the layout of the runs in code order, fixed lookups and the values without a code.

#include "encodings/big5_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Zero can stand for "no code" because ForwardInvariants requires a lead byte of at least 0xA1 in
// each table value.
constexpr uint32_t none = 0;

// Binary search, so the table must be sorted by key. The tests check that order for both tables;
// with it broken, a pair that is present could be reported as missing.
const code_pair *find(const code_pair *tab, size_t n, uint32_t key)
{
    const code_pair *end = tab + n;
    const code_pair *p =
        std::lower_bound(tab, end, key, [](const code_pair &e, uint32_t k) { return e.key < k; });
    return p != end && p->key == key ? p : nullptr;
}

// BIG5 code of a UCS-4 value, or none.
uint32_t to_big5(uint32_t ucs)
{
    const code_pair *p = find(unicode_big5_tab, UNICODE_BIG5_TAB_LEN, ucs);
    return p ? p->value : none;
}

bool is_trail(uint32_t t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

// The next possible double-byte code after c.
uint32_t next_code(uint32_t c)
{
    // Steps over the bytes that are no trails and carries into the lead: 0xA17E is followed by
    // 0xA1A1, and 0xA1FE by 0xA240. The lead itself is not checked.
    do
        c++;
    while (!is_trail(c & 0xFF));
    return c;
}

std::string hex(uint32_t v)
{
    // Room for the longest result: "U+", eight digits and the NUL make 11 bytes. Some traces pass
    // a BIG5 code, where the prefix is only a label.
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", v);
    return buf;
}

// Read but never written, with the value they decode to.
const code_pair decode_only[] = {
    {0xA15A, 0x2574}, {0xA1C3, 0xFFE3}, {0xA1C5, 0x02CD}, {0xA1FE, 0xFF0F},
    {0xA240, 0xFF3C}, {0xA2CC, 0x5341}, {0xA2CE, 0x5345},
};

// The per-pair checks are assertions that end the test, because the later ones rely on the
// earlier: the value must be within range before it indexes seen.
TEST(Big5Tables, ForwardInvariants)
{
    std::vector<bool> seen(0x10000);
    for (size_t i = 0; i < UNICODE_BIG5_TAB_LEN; i++) {
        const code_pair &e = unicode_big5_tab[i];
        SCOPED_TRACE(hex(e.key));
        // Strictly rising keys rule out duplicates and give find the order it needs.
        if (i > 0) {
            ASSERT_LT(unicode_big5_tab[i - 1].key, e.key);
        }
        // ASCII has no pairs in this table; its lower bound is the first value above ASCII.
        ASSERT_GE(e.key, 0x80u);
        ASSERT_LE(e.key, 0xFFFFu);
        ASSERT_GE(e.value >> 8, 0xA1u);
        ASSERT_LE(e.value >> 8, 0xF9u); // also says bits 16-31 are zero
        ASSERT_TRUE(is_trail(e.value & 0xFF));
        // Two UCS-4 values sharing a code could not both come back from the reverse table.
        ASSERT_FALSE(seen[e.value]) << "code occurs twice";
        seen[e.value] = true;
    }
    EXPECT_TRUE(seen[0xA140]);
    EXPECT_TRUE(seen[0xF9DC]);
    // These two lines find the lowest and highest code written. The reverse search gives a
    // distance from the end, so rend minus the iterator minus 1 turns it back into an index.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), true) - seen.begin(), 0xA140);
    EXPECT_EQ(seen.rend() - std::find(seen.rbegin(), seen.rend(), true) - 1, 0xF9DC);
}

TEST(Big5Tables, ReverseIsInversePlusDecodeOnly)
{
    // The order is checked first because claim looks codes up with find.
    for (size_t i = 1; i < BIG5_UNICODE_TAB_LEN; i++)
        ASSERT_LT(big5_unicode_tab[i - 1].key, big5_unicode_tab[i].key) << "at " << i;

    std::vector<bool> claimed(BIG5_UNICODE_TAB_LEN);
    // Each reverse pair has to be claimed exactly once, by a forward pair or by a decode-only one.
    // A missing code, a different value and a second claim fail here; a pair nobody claims fails
    // in the count below.
    auto claim = [&](uint32_t code, uint32_t ucs) {
        SCOPED_TRACE(hex(ucs));
        const code_pair *p = find(big5_unicode_tab, BIG5_UNICODE_TAB_LEN, code);
        // Inside the lambda a failed assertion leaves only the lambda. That keeps the null pointer
        // from being used, while the loop goes on to the next pair.
        ASSERT_NE(p, nullptr) << "code " << std::hex << code << " missing";
        EXPECT_EQ(p->value, ucs);
        size_t at = p - big5_unicode_tab;
        EXPECT_FALSE(claimed[at]);
        claimed[at] = true;
    };
    for (size_t i = 0; i < UNICODE_BIG5_TAB_LEN; i++)
        claim(unicode_big5_tab[i].value, unicode_big5_tab[i].key);
    for (const code_pair &e : decode_only)
        claim(e.key, e.value);
    EXPECT_EQ(std::count(claimed.begin(), claimed.end(), false), 0);
    EXPECT_EQ(BIG5_UNICODE_TAB_LEN, UNICODE_BIG5_TAB_LEN + 7);
}

TEST(Big5Tables, PairsPerCodeRange)
{
    struct Row {
        uint32_t lo, hi;
        int pairs;
    };
    // The symbol range 0xA140-0xA3BF has 157 + 157 + 94 = 408 possible codes; without the seven
    // decode-only ones, 401 remain. The rows add up to 13710 pairs.
    const Row rows[] = {
        {0xA140, 0xA3BF, 401}, {0xA3C0, 0xA3FE, 0},    {0xA440, 0xC67E, 5401},
        {0xC6A1, 0xC7FC, 249}, {0xC7FD, 0xC8FE, 0},    {0xC940, 0xF9D5, 7652},
        {0xF9D6, 0xF9DC, 7},   {0xF9DD, 0xFEFE, 0},
    };
    int total = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(hex(r.lo));
        int n = 0;
        // Each comparison result counts as 0 or 1.
        for (size_t i = 0; i < UNICODE_BIG5_TAB_LEN; i++)
            n += unicode_big5_tab[i].value >= r.lo && unicode_big5_tab[i].value <= r.hi;
        EXPECT_EQ(n, r.pairs);
        total += n;
    }
    // The rows leave out codes between the ranges, so equality with the table length shows that no
    // pair lies outside them.
    EXPECT_EQ(total, UNICODE_BIG5_TAB_LEN);

    // The symbol range lacks exactly the decode-only codes.
    std::vector<bool> written(0x10000);
    // The mask keeps the index within the vector even if a table value were too large, since this
    // test does not depend on ForwardInvariants having passed.
    for (size_t i = 0; i < UNICODE_BIG5_TAB_LEN; i++)
        written[unicode_big5_tab[i].value & 0xFFFF] = true;
    std::vector<uint32_t> gaps;
    for (uint32_t c = 0xA140; c <= 0xA3BF; c = next_code(c))
        if (!written[c])
            gaps.push_back(c);
    EXPECT_EQ(gaps, (std::vector<uint32_t>{0xA15A, 0xA1C3, 0xA1C5, 0xA1FE, 0xA240, 0xA2CC, 0xA2CE}));
}

// Runs of consecutive UCS-4 values on consecutive codes (in code order, across lead bytes).
TEST(Big5Tables, Runs)
{
    struct Row {
        const char *name;
        uint32_t code, ucs;
        int len;
    };
    // A run ends where the UCS-4 values jump although the codes go on. Greek is split because
    // U+03A2 and U+03C2 are not in the sequence, and Cyrillic because U+0401 and U+0451 sit at
    // their alphabetical places.
    const Row rows[] = {
        {"fullwidth digits", 0xA2AF, 0xFF10, 10},
        {"Roman numerals", 0xA2B9, 0x2160, 10},
        {"Hangzhou numerals", 0xA2C3, 0x3021, 9},
        {"fullwidth capitals", 0xA2CF, 0xFF21, 26},
        {"fullwidth small letters", 0xA2E9, 0xFF41, 26},
        {"Greek capitals to U+03A1", 0xA344, 0x0391, 17},
        {"Greek capitals from U+03A3", 0xA355, 0x03A3, 7},
        {"Greek small to U+03C1", 0xA35C, 0x03B1, 17},
        {"Greek small from U+03C3", 0xA36D, 0x03C3, 7},
        {"Bopomofo", 0xA374, 0x3105, 37},
        {"iteration marks", 0xC6A2, 0x309D, 2},
        {"hiragana", 0xC6A5, 0x3041, 83},
        {"katakana", 0xC6F8, 0x30A1, 86},
        {"Cyrillic 0414-0415", 0xC7B1, 0x0414, 2},
        {"Cyrillic 0401", 0xC7B3, 0x0401, 1},
        {"Cyrillic 0416-041C", 0xC7B4, 0x0416, 7},
        {"Cyrillic 0423-0435", 0xC7BB, 0x0423, 19},
        {"Cyrillic 0451", 0xC7CE, 0x0451, 1},
        {"Cyrillic 0436-044F", 0xC7CF, 0x0436, 26},
        {"circled numbers", 0xC7E9, 0x2460, 10},
        {"parenthesised numbers", 0xC7F3, 0x2474, 10},
        {"extension hanzi", 0xF9D6, 0x7881, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The value rises by one while the code moves to the next valid trail. The fullwidth small
        // letters start at 0xA2E9, fill 22 codes up to 0xA2FE and go on with U+FF57 at 0xA340.
        uint32_t code = r.code;
        for (int i = 0; i < r.len; i++, code = next_code(code))
            EXPECT_EQ(to_big5(r.ucs + i), code) << hex(r.ucs + i);
    }
}

TEST(Big5Tables, Lookups)
{
    struct Row {
        uint32_t ucs, code;
    };
    // Where two codes decode to one value, the row fixes the one written: U+5341 goes to 0xA451,
    // though 0xA2CC decodes to it as well. U+2574, U+FFE3 and U+02CD are listed without a code
    // because their only codes are decode-only.
    const Row rows[] = {
        // alternatives decided between BIG5 mappings
        {0x2022, 0xA145}, {0xFF64, 0xA14E}, {0x203E, 0xA1C2}, {0x223C, 0xA1E3},
        {0x2641, 0xA1F2}, {0x2609, 0xA1F3}, {0xFF0F, 0xA241}, {0xFF3C, 0xA242},
        {0x00A5, 0xA244}, {0x00A2, 0xA246}, {0x00A3, 0xA247}, {0x5341, 0xA451},
        {0x5345, 0xA4CA}, {0x5140, 0xA461}, {0xFA0C, 0xC94A}, {0x55C0, 0xDCD1},
        {0xFA0D, 0xDDFC}, {0x7881, 0xF9D6}, {0x92B9, 0xF9D7}, {0x88CF, 0xF9D8},
        {0x58BB, 0xF9D9}, {0x6052, 0xF9DA}, {0x7CA7, 0xF9DB}, {0x5AFA, 0xF9DC},
        // ends of the ranges
        {0x3000, 0xA140}, {0x4E00, 0xA440}, {0x7C72, 0xC67E}, {0x4E42, 0xC940},
        {0x9F98, 0xF9D5}, {0x30FE, 0xC6A1}, {0x3005, 0xC6A4}, {0x247D, 0xC7FC},
        {0x00A7, 0xA1B1}, {0x00B0, 0xA258}, {0x5344, 0xA2CD},
        {0x02D9, 0xA3BB}, {0x02C9, 0xA3BC}, {0x02CA, 0xA3BD}, {0x02C7, 0xA3BE}, {0x02CB, 0xA3BF},
        {0x2550, 0xA2A4}, {0x255E, 0xA2A5}, {0x256A, 0xA2A6}, {0x2561, 0xA2A7},
        // no code
        {0x00A1, none}, {0x00AF, none}, {0x02CD, none}, {0x0410, none}, {0x0413, none},
        {0x041D, none}, {0x0422, none}, {0x2027, none}, {0x20AC, none}, {0x2215, none},
        {0x2295, none}, {0x2299, none}, {0x2574, none}, {0x2593, none}, {0xFE51, none},
        {0xFE68, none}, {0xFF5E, none}, {0xFF65, none}, {0xFFE0, none}, {0xFFE1, none},
        {0xFFE3, none}, {0xFFE5, none}, {0xFFFF, none}, {0x10000, none}, {0xFFFFFFFF, none},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(hex(r.ucs));
        EXPECT_EQ(to_big5(r.ucs), r.code);
    }
    // The table starts at U+00A2, so nothing below it may be found, ASCII included.
    for (uint32_t u = 0; u <= 0xA1; u++)
        EXPECT_EQ(to_big5(u), none) << hex(u);
    // Of the double-line box characters after U+2550, just the three excluded here have codes.
    for (uint32_t u = 0x2551; u <= 0x256C; u++)
        if (u != 0x255E && u != 0x2561 && u != 0x256A) {
            EXPECT_EQ(to_big5(u), none) << hex(u);
        }
}

TEST(Big5Tables, FirstAndLastPairs)
{
    auto same = [](const code_pair &a, const code_pair &b) { return a.key == b.key && a.value == b.value; };
    const code_pair first[] = {{0x00A2, 0xA246}, {0x00A3, 0xA247}, {0x00A5, 0xA244}, {0x00A7, 0xA1B1}};
    const code_pair last[] = {{0xFF5B, 0xA161}, {0xFF5C, 0xA155}, {0xFF5D, 0xA162}, {0xFF64, 0xA14E}};
    // Comparing whole pairs at both ends catches rows lost or added there, which a check of the
    // order alone would let through.
    EXPECT_TRUE(std::equal(first, first + 4, unicode_big5_tab, same));
    EXPECT_TRUE(std::equal(last, last + 4, unicode_big5_tab + UNICODE_BIG5_TAB_LEN - 4, same));
    EXPECT_EQ(big5_unicode_tab[0].key, 0xA140u);
    EXPECT_EQ(big5_unicode_tab[BIG5_UNICODE_TAB_LEN - 1].key, 0xF9DCu);
}

} // namespace
