// Composition of character sequences with UCS-4BE input and BIG5 output: sequences of an
// installed table read as one composed code, sequences held across calls and flushed,
// composed codes expanded on output, and properties over generated inputs cut into calls.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace test::scenario_steps;
using test::FAIL;
using test::scenario;

// (a b) -> U+4E00, which BIG5 writes as A4 40.
constexpr compose_entry AB[] = {{{0x61, 0x62}, 2, 0x4E00}};
// The longer sequence first, then the other way round.
constexpr compose_entry ABC_AB[] = {{{0x61, 0x62, 0x63}, 3, 0x4E01}, {{0x61, 0x62}, 2, 0x4E00}};
// The second member is 'I', the letter that the escape IL--41 also begins with, so one character
// can both complete this sequence and open an escape.
constexpr compose_entry AI[] = {{{0x61, 0x49}, 2, 0x4E00}};
// With the input abc the two-member entry is complete at b, so A4 40 is written and c follows as a
// plain 63.
constexpr compose_entry AB_ABC[] = {{{0x61, 0x62}, 2, 0x4E00}, {{0x61, 0x62, 0x63}, 3, 0x4E01}};

// Takes the scenario by value and hands back the changed copy. The table is kept as a pointer, so
// it must outlive the run; the tables used here have static storage. For on_output, 0 composes on
// input, 1 expands on output and 2 does neither.
scenario with(scenario s, const compose_entry *tab, uint32_t len, int on_output = 0)
{
    s.compose_tab = tab;
    s.compose_tab_len = len;
    s.compose_on_output = on_output;
    return s;
}
// Takes the length from the array type, so it cannot drift from the table. An int as third
// argument selects this overload, because the other would have to convert it to uint32_t: with(s,
// AB, 2) therefore sets on_output to 2 and not a length of 2.
template <size_t N> scenario with(scenario s, const compose_entry (&tab)[N], int on_output = 0)
{
    // Four arguments fit the pointer overload alone, so this does not call itself.
    return with(std::move(s), tab, N, on_output);
}

TEST(ComposeInput, SingleCall)
{
    // The mark writes no bytes of its own, yet between a and b it keeps them from being composed.
    const std::string mark = U({0xFEFF});
    const std::string illegal = U({0xD800});
    // The number after the expected bytes is the input left unread. When xab gets 2 bytes of room,
    // 78 takes one and A4 40 no longer fits, so 8 bytes stay: both a and b are left, and the next
    // call can compose them from the start.
    const scenario cases[] = {
        with({"sequence", 0, {conv(T("ab"), "A4 40")}}, AB),
        with({"no sequence", 0, {conv(T("ac"), "61 63")}}, AB),
        with({"sequence after a failed start", 0, {conv(T("aab"), "61 A4 40")}}, AB),
        with({"mark ends the match", 0, {conv(T("a") + mark + T("b"), "61 62")}}, AB),
        with({"illegal value after the start",
              0,
              {conv(T("a") + illegal + T("b"), "61", 8, FAIL, EILSEQ)}},
             AB),
        with({"illegal value last", 0, {conv(T("a") + illegal, "61", 4, FAIL, EILSEQ)}}, AB),
        with({"illegal value replaced",
              BHV_SUBST_ILLEGAL,
              {conv(T("a") + illegal + T("b"), "61 3F 62")}},
             AB),
        with({"first entry that fits decides", 0, {conv(T("abc"), "A4 42")}}, ABC_AB),
        with({"longer entry first, shorter never completes", 0, {conv(T("abd"), "61 62 64")}},
             ABC_AB),
        with({"shorter entry first", 0, {conv(T("abd"), "A4 40 64")}}, AB_ABC),
        with({"shorter entry first, longer never completes", 0, {conv(T("abc"), "A4 40 63")}},
             AB_ABC),
        with({"neither use active", 0, {conv(T("ab"), "61 62")}}, AB, 2),
        with({"sequence does not fit",
              0,
              {conv_room(T("xab"), 2, "78", 8, FAIL, E2BIG), conv(T("ab"), "A4 40")}},
             AB),
    };
    for (const scenario &s : cases)
        test::run(s);
}

// A held character has already been consumed from the input and exists in the conversion state
// alone, so a later call or a flush has to write it. The first call of these cases therefore
// expects empty output with nothing unread.
TEST(ComposeInput, HeldAcrossCalls)
{
    // The place of the mark matters: at the end of a call it leaves the held a able to join with
    // b, while at the start of the next call it ends the match and gives 61 62.
    const std::string mark = U({0xFEFF});
    const std::string illegal = U({0xD800});
    // Held characters come out together or not at all: with ab held and room for 1 byte nothing is
    // written, and d stays unread. Once they are out they count as done, even if the same call
    // then fails, as with 61 followed by EILSEQ or EINVAL.
    const scenario cases[] = {
        with({"completed by the next call", 0, {conv(T("a"), ""), conv(T("b"), "A4 40")}}, AB),
        with({"flushed", 0, {conv(T("a"), ""), flush(ROOM, "61"), flush(ROOM, "")}}, AB),
        with({"flush with no room",
              0,
              {conv(T("a"), ""), flush(0, "", FAIL, E2BIG), flush(1, "61")}},
             AB),
        with({"mark at the end keeps it", 0, {conv(T("a") + mark, ""), conv(T("b"), "A4 40")}}, AB),
        with({"reset without output keeps it",
              0,
              {conv(T("a"), ""), reset_no_output(), conv(T("b"), "A4 40")}},
             AB),
        // Held characters that the next call does not complete come out first.
        with({"not completed", 0, {conv(T("a"), ""), conv(T("c"), "61 63")}}, AB),
        with({"not completed, the next one starts a sequence",
              0,
              {conv(T("a"), ""), conv(T("ab"), "61 A4 40")}},
             AB),
        with({"two held, not completed", 0, {conv(T("ab"), ""), conv(T("d"), "61 62 64")}}, ABC_AB),
        with({"not completed, no room",
              0,
              {conv(T("ab"), ""), conv_room(T("d"), 1, "", 4, FAIL, E2BIG),
               conv_room(T("d"), 3, "61 62 64", 0, 0, 0)}},
             ABC_AB),
        with({"held characters use the last room",
              0,
              {conv(T("a"), ""), conv_room(T("cb"), 1, "61", 8, FAIL, E2BIG),
               conv(T("cb"), "63 62")}},
             AB),
        with({"held, then a mark and more", 0, {conv(T("a"), ""), conv(mark + T("b"), "61 62")}},
             AB),
        with({"held, then an illegal value",
              0,
              {conv(T("a"), ""), conv(illegal, "61", 4, FAIL, EILSEQ)}},
             AB),
        with({"held, then an illegal value replaced",
              BHV_SUBST_ILLEGAL,
              {conv(T("a"), ""), conv(illegal + T("b"), "61 3F 62")}},
             AB),
        with({"held, then an incomplete character",
              0,
              {conv(T("a"), ""), conv(T("b").substr(0, 3), "61", 3, FAIL, EINVAL)}},
             AB),
        // An escape the next call begins with comes after the held character.
        with({"held, then an escape",
              BHV_UNHEX_ILLEGAL,
              {conv(T("a"), ""), conv(T("IL--41"), "61 41")}},
             AB),
        // The escape lookahead was done where the held sequence began.
        with({"held, continued by an escape's first character",
              BHV_UNHEX_ILLEGAL,
              {conv(T("a"), ""), conv(T("IL--41"), "A4 40 4C 2D 2D 34 31")}},
             AI),
        // The sequence completed with held characters does not fit: they stay held.
        with({"completed sequence does not fit",
              0,
              {conv(T("a"), ""), conv_room(T("b"), 1, "", 4, FAIL, E2BIG),
               conv_room(T("b"), 2, "A4 40", 0, 0, 0)}},
             AB),
        with({"completed sequence does not fit, then flushed",
              0,
              {conv(T("a"), ""), conv_room(T("b"), 1, "", 4, FAIL, E2BIG), flush(ROOM, "61")}},
             AB),
    };
    for (const scenario &s : cases)
        test::run(s);
}

// Composed codes on output, made here by a direct conversion: x and y become codes with an
// entry (three members) and without one, z one whose entry has no members.
int composing_inc_to_inc(uint32_t *out, uint32_t inc)
{
    // Stands in for the table lookup between the two encodings, so a test can produce codes that
    // no ordinary character converts to. Other characters pass unchanged, which is right for ASCII
    // since BIG5 has the same values there.
    switch (inc) {
    case 'x':
        *out = 0xFFFF0001;
        break;
    case 'y':
        *out = 0xFFFF0002;
        break;
    case 'z':
        *out = 0xFFFF0003;
        break;
    default:
        *out = inc;
        break;
    }
    // One code is stored for each input character, whichever case was taken.
    return 1;
}

TEST(ComposeOutput, ExpandsComposedCodes)
{
    // The members here are BIG5 codes to be written, not Unicode values to be matched as in the
    // input tables. 0xA440 takes two bytes and the others one each, so x expands to four bytes.
    // Being static, the table can be used in the lambda without a capture and outlives the
    // scenarios that point to it.
    static constexpr compose_entry EXPAND[] = {{{0xA440, 0x41, 0x42}, 3, 0xFFFF0001},
                                               {{}, 0, 0xFFFF0003}};
    auto out = [](scenario s, int on_output = 1) {
        s.inc_to_inc = composing_inc_to_inc;
        return with(std::move(s), EXPAND, on_output);
    };
    // An expansion is written whole or not at all. For ax with 4 bytes of room, 61 leaves 3,
    // enough for A4 40 41 but not for 42, so x stays unread and is expanded by the next call. With
    // expansion off, the code's own four bytes appear.
    const scenario cases[] = {
        out({"members in order", 0, {conv(T("x"), "A4 40 41 42")}}),
        out({"no entry", 0, {conv(T("ayb"), "61 62")}}),
        out({"entry without members", 0, {conv(T("azb"), "61 62")}}),
        out({"a member does not fit",
             0,
             {conv_room(T("ax"), 4, "61", 4, FAIL, E2BIG), conv(T("x"), "A4 40 41 42")}}),
        out({"not expanded when off", 0, {conv(T("x"), "FF FF 00 01")}}, 2),
    };
    for (const scenario &s : cases)
        test::run(s);
}

// --- Properties over generated inputs ------------------------------------------------------

std::string to_ucs4(const std::vector<uint32_t> &cps)
{
    std::string s;
    for (uint32_t v : cps)
        s += test::ucs4({v});
    return s;
}

std::vector<uint32_t> generate(test::prng &g, const std::vector<uint32_t> &alphabet)
{
    // Gives 1 to 16 characters, so the input is never empty.
    std::vector<uint32_t> cps(1 + g.below(16));
    for (uint32_t &c : cps)
        c = alphabet[g.below(alphabet.size())];
    return cps;
}

std::vector<size_t> generate_cuts(test::prng &g, size_t size, size_t step)
{
    // Gives 0 to 5 cuts. For 12 bytes and a step of 4 the offsets are 0, 4, 8 or 12, so cuts may
    // fall on either end or coincide and mark out empty pieces. A step of 1 also cuts inside
    // characters.
    std::vector<size_t> cuts(g.below(6));
    for (size_t &c : cuts)
        c = g.below(size / step + 1) * step;
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// No later member of an entry begins one, and no mark in the input: a cut at a character
// boundary then changes nothing at all.
TEST(ComposeProperty, CutsAtCharactersGiveTheWholeConversion)
{
    // If a later member could begin an entry, a cut might release it as a held character where the
    // whole conversion would still start a match at it. Keep b, c and e out of first place when
    // adding entries.
    static constexpr compose_entry TAB[] = {{{'a', 'b', 'c'}, 3, 0x4E01},
                                            {{'a', 'b'}, 2, 0x4E00},
                                            {{'d', 'e', 'e', 'e'}, 4, 0x4E09},
                                            {{'d', 'e'}, 2, 0x4E03}};
    // There is no 0xFEFF here, because a mark acts differently at the end of a call than before
    // further characters, so the cuts would change the result.
    const std::vector<uint32_t> alphabet = {'a', 'b', 'c', 'd', 'e', 'x', 0x4E8C, 0xD800};
    test::prng g(0xC0FFEE);
    for (int n = 0; n < 3000; ++n) {
        const std::string input = to_ucs4(generate(g, alphabet));
        // Both sides of the comparison need the same flags, since these decide what becomes of
        // 0xD800.
        const uint32_t flags = g.below(2) ? BHV_SUBST_ILLEGAL : BHV_DROP_ILLEGAL;
        test::engine_state whole(flags);
        whole.st->compose_tab = TAB;
        // Must follow the number of entries in TAB, as must the same figure in the loop below.
        whole.st->compose_tab_len = 4;
        const std::string expected = test::convert_whole(whole, input);
        for (int k = 0; k < 4; ++k) {
            test::engine_state e(flags);
            e.st->compose_tab = TAB;
            e.st->compose_tab_len = 4;
            // Room of 1 to 3 bytes often falls short of a two-byte code, so running out of output
            // is exercised along with the cuts.
            const std::string got = test::convert_in_pieces(
                e, input, generate_cuts(g, input.size(), 4), [&] { return 1 + g.below(3); });
            ASSERT_EQ(test::hex(got), test::hex(expected))
                << "case " << n << " input " << test::hex(input);
        }
    }
}

// Any table, marks in the input, cuts anywhere: every character comes out once and in
// order, alone or inside a composed code.
TEST(ComposeProperty, NoCutLosesOrReordersACharacter)
{
    // Entries overlap on purpose: b and c occur inside some sequences and begin others. There is
    // also a one-member entry, an entry without members and a run of one repeated character.
    static constexpr compose_entry TAB[] = {
        {{'a', 'b', 'c'}, 3, 0x4E01},      {{'a', 'b'}, 2, 0x4E00}, {{'b', 'c'}, 2, 0x4E03},
        {{'c', 'a', 'b', 'd'}, 4, 0x4E09}, {{'e'}, 1, 0x4E5D},      {{}, 0, 0x4E8C},
        {{'d', 'd', 'd', 'd'}, 4, 0x4E86},
    };
    constexpr uint32_t TAB_LEN = sizeof(TAB) / sizeof(TAB[0]);
    const std::vector<uint32_t> alphabet = {'a', 'b', 'c', 'd', 'e', 0xFEFF, 0xD800, 0x4E8C};

    // What the output's BIG5 codes stand for, found by converting each without a table.
    std::map<std::string, std::vector<uint32_t>> meaning;
    for (const compose_entry &entry : TAB) {
        // No table is set on this state, so the composed character is converted as plain input and
        // yields just its BIG5 bytes.
        test::engine_state e;
        meaning[test::convert_whole(e, test::ucs4({entry.result}))] =
            std::vector<uint32_t>(entry.seq, entry.seq + entry.seq_len);
    }
    // U+4E8C stands for itself: its entry has no members and never matches.
    {
        // This has to come after the loop, which stored an empty member list under the same key.
        test::engine_state e;
        meaning[test::convert_whole(e, test::ucs4({0x4E8C}))] = {0x4E8C};
    }
    // Turns output back into input characters, replacing a composed code by its members. It
    // returns false at a two-byte code it does not know, including one cut short at the end.
    auto decode = [&](const std::string &out, std::vector<uint32_t> *chars) {
        for (size_t p = 0; p < out.size();) {
            const unsigned char b = static_cast<unsigned char>(out[p]);
            if (b < 0x80) {
                // The alphabet has no '?', so one in the output can only be the substitute for
                // 0xD800.
                chars->push_back(b == '?' ? 0xD800 : b);
                ++p;
                continue;
            }
            auto it = meaning.find(out.substr(p, 2));
            if (it == meaning.end())
                return false;
            chars->insert(chars->end(), it->second.begin(), it->second.end());
            // Steps over both bytes at once, because the second byte of a BIG5 code can be below
            // 0x80, as in A4 40, and would otherwise be read as a character.
            p += 2;
        }
        return true;
    };

    test::prng g(0x5EC0);
    for (int n = 0; n < 3000; ++n) {
        const std::vector<uint32_t> cps = generate(g, alphabet);
        const std::string input = to_ucs4(cps);
        std::vector<uint32_t> expected;
        // Marks leave nothing in the output, so they are not expected back.
        for (uint32_t c : cps)
            if (c != 0xFEFF)
                expected.push_back(c);
        for (int k = 0; k < 5; ++k) {
            // Substitution makes each 0xD800 leave a visible byte, so its place in the order can
            // be checked too.
            test::engine_state e(BHV_SUBST_ILLEGAL);
            e.st->compose_tab = TAB;
            e.st->compose_tab_len = TAB_LEN;
            // Round 0 has no cuts, rounds 1 and 2 cut between characters, and rounds 3 and 4 cut
            // at any byte.
            const std::vector<size_t> cuts =
                k == 0 ? std::vector<size_t>{} : generate_cuts(g, input.size(), k < 3 ? 4 : 1);
            const std::string got =
                test::convert_in_pieces(e, input, cuts, [&] { return 1 + g.below(3); });
            std::vector<uint32_t> chars;
            ASSERT_TRUE(decode(got, &chars)) << test::hex(got);
            // Compares with the input and not with a whole conversion, since cuts may change which
            // sequences are composed. Whether abc comes out as one code or as a and a code for bc,
            // it decodes to the same three characters.
            ASSERT_EQ(chars, expected)
                << "case " << n << " input " << test::hex(input) << " got " << test::hex(got);
        }
    }
}

} // namespace
