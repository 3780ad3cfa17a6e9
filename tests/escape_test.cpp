// Restoring hexadecimal escapes ("IL--hh", "NI--hh") in UCS-4BE input into the bytes they
// stand for, with BIG5 output: single calls, escapes held across calls, flushes of held
// characters, and properties over generated inputs cut into calls.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace test::scenario_steps;
using test::FAIL;
using test::scenario;

constexpr uint32_t ILL = BHV_UNHEX_ILLEGAL;
constexpr uint32_t NONID = BHV_UNHEX_NON_ID;

TEST(EscapeRestore, SingleCall)
{
    const scenario cases[] = {
        {"escape", ILL, {conv(T("IL--41"), "41")}},
        {"lower-case digits", ILL, {conv(T("IL--a4"), "A4")}},
        {"run of escapes", ILL, {conv(T("IL--A4IL--0A"), "A4 0A")}},
        {"byte not validated", ILL, {conv(T("IL--FF"), "FF")}},
        {"not a digit", ILL, {conv(T("IL--4G"), "49 4C 2D 2D 34 47")}},
        {"broken prefix", ILL, {conv(T("IL-x4"), "49 4C 2D 78 34")}},
        {"escape right after a failed start", ILL, {conv(T("IIL--41"), "49 41")}},
        {"lower-case prefix is text", ILL, {conv(T("il--41"), "69 6C 2D 2D 34 31")}},
        {"other prefix is text", ILL, {conv(T("NI--41"), "4E 49 2D 2D 34 31")}},
        {"non-identical prefix", NONID, {conv(T("NI--41IL--42"), "41 49 4C 2D 2D 34 32")}},
        {"both prefixes", ILL | NONID, {conv(T("NI--41IL--42"), "41 42")}},
        {"escape between characters",
         ILL,
         {conv(U({0x4E00}) + T("IL--7e") + U({0x4E00}), "A4 40 7E A4 40")}},
        // The illegal value ends the candidate and then fails as ordinary input.
        {"illegal value inside",
         ILL,
         {conv(T("IL") + U({0xD800}) + T("--41"), "49 4C", 20, FAIL, EILSEQ)}},
        {"illegal value inside, dropped",
         ILL | BHV_DROP_ILLEGAL,
         {conv(T("IL") + U({0xD800}) + T("--41"), "49 4C 2D 2D 34 31")}},
        {"byte-order mark inside",
         ILL,
         {conv(T("IL") + U({0xFEFF}) + T("--41"), "49 4C 2D 2D 34 31")}},
        // Only the non-identical character counts; the restored byte does not.
        {"restored bytes are not counted", ILL, {conv(T("IL--41") + U({0xE9}), "41 3F", 0, 4)}},
        {"one byte of room",
         ILL,
         {conv_room(T("IL--41IL--42"), 1, "41", 24, FAIL, E2BIG), conv(T("IL--42"), "42")}},
        {"room used up by the byte", ILL, {conv_room(T("IL--41"), 1, "41", 0, 0, 0)}},
    };
    for (const scenario &s : cases)
        test::run(s);
}

TEST(EscapeRestore, HeldAcrossCalls)
{
    const scenario cases[] = {
        {"completed by the next call", ILL, {conv(T("IL--A"), ""), conv(T("4"), "A4")}},
        {"flushed", ILL, {conv(T("IL--A"), ""), flush(ROOM, "49 4C 2D 2D 41"), flush(ROOM, "")}},
        {"prefix held", ILL, {conv(T("IL"), ""), conv(T("--41"), "41")}},
        {"given up by the next call", ILL, {conv(T("IL"), ""), conv(T("-x"), "49 4C 2D 78")}},
        // The character at which held ones fail starts an escape of its own.
        {"escape right after a held start", ILL, {conv(T("I"), ""), conv(T("IL--41"), "49 41")}},
        {"held, then an escape after text",
         ILL,
         {conv(T("IL-"), ""), conv(T("xIL--41"), "49 4C 2D 78 41")}},
        {"no room for the held characters",
         ILL,
         {conv(T("IL"), ""), conv_room(T("-x"), 1, "", 8, FAIL, E2BIG),
          conv_room(T("-x"), 4, "49 4C 2D 78", 0, 0, 0)}},
        // Writing the held characters took the last byte: the escape waits for the next call.
        {"held characters use the last room",
         ILL,
         {conv(T("I"), ""), conv_room(T("IL--41"), 1, "49", 24, FAIL, E2BIG),
          conv(T("IL--41"), "41")}},
        {"held, then an incomplete character",
         ILL,
         {conv(T("IL"), ""), conv(T("-").substr(0, 2), "49 4C", 2, FAIL, EINVAL)}},
        {"held, then an illegal value",
         ILL,
         {conv(T("IL"), ""), conv(U({0xD800}) + T("-"), "49 4C", 8, FAIL, EILSEQ)}},
        {"flush with too little room",
         ILL,
         {conv(T("IL-"), ""), flush(2, "", FAIL, E2BIG), flush(3, "49 4C 2D"), flush(ROOM, "")}},
        {"flush after a failed call",
         ILL,
         {conv(T("IL-"), ""), conv_room(T("X"), 2, "", 4, FAIL, E2BIG), flush(3, "49 4C 2D")}},
        {"reset without output keeps them",
         ILL,
         {conv(T("IL-"), ""), reset_no_output(), conv(T("-41"), "41")}},
        // Restoration switched off while characters are held: they still come out first.
        {"flags cleared",
         ILL,
         {conv(T("IL-"), ""), set_flags(0), conv(T("-41"), "49 4C 2D 2D 34 31")}},
        {"flags cleared, little room",
         ILL,
         {conv(T("IL-"), ""), set_flags(0), conv_room(T("A"), 2, "", 4, FAIL, E2BIG),
          conv_room(T("A"), 3, "49 4C 2D", 4, FAIL, E2BIG), conv(T("A"), "41")}},
        {"flags cleared, nothing held",
         ILL,
         {conv(T("IL--41"), "41"), set_flags(0), conv(T("IL--41"), "49 4C 2D 2D 34 31")}},
        // The I of a held NI starts an escape of the other kind.
        {"second held character starts an escape",
         ILL | NONID,
         {conv(T("NI"), ""), conv(T("L--72"), "4E 72")}},
        {"second held character starts an escape, little room",
         ILL | NONID,
         {conv(T("NI"), ""), conv_room(T("L--72"), 1, "4E", 20, FAIL, E2BIG),
          conv(T("L--72"), "72")}},
        {"the prefix's flag cleared",
         ILL | NONID,
         {conv(T("NI-"), ""), set_flags(ILL), conv(T("-41IL--42"), "4E 49 2D 2D 34 31 42")}},
    };
    for (const scenario &s : cases)
        test::run(s);
}

// Cutting each input into three calls at every pair of character boundaries, with little
// output room, gives the bytes of one call.
TEST(EscapeRestore, EverySplitAtCharacters)
{
    const std::string inputs[] = {
        T("IL--41"),
        T("IL--A4IL--0a"),
        T("IIL--41"),
        T("IL-x4"),
        T("IL--4G"),
        T("NI--41IL--42"),
        T("IL-IL--4"),
        T("xNI--7fI"),
        T("IL") + U({0xFEFF}) + T("--41"),
        U({0x4E00}) + T("IL--41") + U({0xE9}),
    };
    for (const std::string &input : inputs) {
        SCOPED_TRACE(test::hex(input));
        test::engine_state whole(ILL | NONID);
        const std::string expected = test::convert_whole(whole, input);
        for (size_t i = 0; i <= input.size(); i += 4)
            for (size_t j = i; j <= input.size(); j += 4)
                for (size_t room : {1, 2, 3}) {
                    test::engine_state e(ILL | NONID);
                    std::string got =
                        test::convert_in_pieces(e, input, {i, j}, [&] { return room; });
                    ASSERT_EQ(test::hex(got), test::hex(expected))
                        << "cuts " << i << " " << j << " room " << room;
                }
    }
}

// --- Properties over generated inputs ------------------------------------------------------

// A code point sequence rich in escape text: whole escapes, their beginnings, broken ones,
// their characters alone, and other characters.
std::vector<uint32_t> generate(test::prng &g, bool illegal)
{
    static const char DIGITS[] = "0123456789ABCDEFabcdef";
    std::vector<uint32_t> cps;
    const size_t tokens = 1 + g.below(12);
    for (size_t t = 0; t < tokens; ++t) {
        std::string esc = g.below(2) ? "IL--" : "NI--";
        esc += DIGITS[g.below(22)];
        esc += DIGITS[g.below(22)];
        switch (g.below(9)) {
        case 0:
        case 1:
        case 2:
            break; // whole escape
        case 3:
            esc.resize(1 + g.below(5)); // its beginning
            break;
        case 4:
            esc[g.below(6)] = "xG-ILN4"[g.below(7)]; // broken
            break;
        case 5:
            esc = std::string(1, "ILN-4fx"[g.below(7)]);
            break;
        default: {
            // A character of its own: BIG5, non-identical, a byte-order mark, ASCII, and an
            // illegal value when the case has a policy for it.
            const uint32_t other[] = {0x4E00, 0xE9, 0xFEFF, 0x41, 0xD800};
            esc.clear();
            cps.push_back(other[g.below(illegal ? 5 : 4)]);
            break;
        }
        }
        for (char c : esc)
            cps.push_back(static_cast<unsigned char>(c));
    }
    return cps;
}

std::string to_ucs4(const std::vector<uint32_t> &cps)
{
    std::string s;
    for (uint32_t v : cps)
        s += test::ucs4({v});
    return s;
}

// Flags of one generated case: restoration of one or both prefixes, and what the rest of
// the input meets.
uint32_t generate_flags(test::prng &g, bool *illegal)
{
    const uint32_t unhex[] = {ILL, NONID, ILL | NONID};
    const uint32_t illegal_policy[] = {0, BHV_SUBST_ILLEGAL, BHV_HEX_ILLEGAL, BHV_DROP_ILLEGAL};
    const uint32_t non_id_policy[] = {0, BHV_HEX_NON_ID, BHV_DROP_NON_ID};
    const uint32_t p = illegal_policy[g.below(4)];
    *illegal = p != 0;
    return unhex[g.below(3)] | p | non_id_policy[g.below(3)];
}

// Cut positions in [0, size], ascending, on multiples of `step`.
std::vector<size_t> generate_cuts(test::prng &g, size_t size, size_t step)
{
    std::vector<size_t> cuts;
    const size_t n = g.below(6);
    for (size_t k = 0; k < n; ++k)
        cuts.push_back(g.below(size / step + 1) * step);
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

TEST(EscapeRestoreProperty, CutsAtCharactersGiveTheWholeConversion)
{
    test::prng g(0x1E5CA9E5);
    for (int n = 0; n < 3000; ++n) {
        bool illegal = false;
        const uint32_t flags = generate_flags(g, &illegal);
        const std::string input = to_ucs4(generate(g, illegal));
        test::engine_state whole(flags);
        const std::string expected = test::convert_whole(whole, input);
        for (int k = 0; k < 4; ++k) {
            const std::vector<size_t> cuts = generate_cuts(g, input.size(), 4);
            test::engine_state e(flags);
            const std::string got =
                test::convert_in_pieces(e, input, cuts, [&] { return 1 + g.below(4); });
            ASSERT_EQ(test::hex(got), test::hex(expected))
                << "case " << n << " flags " << flags << " input " << test::hex(input);
        }
    }
}

// 0-15 for an ASCII hexadecimal digit, else -1.
int ascii_hex(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

// What a conversion in one call makes of each part of the input: an escape it restores
// (its byte, and the bytes of its characters as text), or one other character's bytes.
struct token {
    bool escape;
    std::string byte; // escape: the restored byte
    std::string text; // the character's bytes, or the escape's text
};

// The bytes one character gives on its own, without restoration.
std::string alone(uint32_t flags, uint32_t cp)
{
    test::engine_state e(flags & ~(ILL | NONID));
    return test::convert_whole(e, test::ucs4({cp}));
}

std::vector<token> tokens_of(uint32_t flags, const std::vector<uint32_t> &cps)
{
    auto is_escape_at = [&](size_t p, const char *prefix) {
        if (p + 6 > cps.size())
            return false;
        for (size_t k = 0; k < 4; ++k)
            if (cps[p + k] != static_cast<unsigned char>(prefix[k]))
                return false;
        return ascii_hex(cps[p + 4]) >= 0 && ascii_hex(cps[p + 5]) >= 0;
    };
    std::vector<token> tokens;
    for (size_t p = 0; p < cps.size();) {
        if (((flags & ILL) && is_escape_at(p, "IL--")) ||
            ((flags & NONID) && is_escape_at(p, "NI--"))) {
            token t{true,
                    std::string(
                        1, static_cast<char>(ascii_hex(cps[p + 4]) * 16 + ascii_hex(cps[p + 5]))),
                    ""};
            for (size_t k = 0; k < 6; ++k)
                t.text += alone(flags, cps[p + k]);
            tokens.push_back(t);
            p += 6;
        } else {
            tokens.push_back({false, "", alone(flags, cps[p])});
            ++p;
        }
    }
    return tokens;
}

// Whether out is the tokens in order, each escape either restored or left as its text.
bool matches(const std::vector<token> &tokens, const std::string &out)
{
    // reach[i]: positions of out that the first i tokens can end at.
    std::vector<std::vector<bool>> reach(tokens.size() + 1, std::vector<bool>(out.size() + 1));
    reach[0][0] = true;
    for (size_t i = 0; i < tokens.size(); ++i)
        for (size_t p = 0; p <= out.size(); ++p) {
            if (!reach[i][p])
                continue;
            const token &t = tokens[i];
            if (out.compare(p, t.text.size(), t.text) == 0)
                reach[i + 1][p + t.text.size()] = true;
            if (t.escape && out.compare(p, 1, t.byte) == 0)
                reach[i + 1][p + 1] = true;
        }
    return reach[tokens.size()][out.size()];
}

TEST(EscapeRestoreProperty, CutsInsideCharactersLoseAndReorderNothing)
{
    test::prng g(0xC075);
    for (int n = 0; n < 1500; ++n) {
        bool illegal = false;
        const uint32_t flags = generate_flags(g, &illegal);
        const std::vector<uint32_t> cps = generate(g, illegal);
        const std::string input = to_ucs4(cps);
        const std::vector<token> tokens = tokens_of(flags, cps);
        {
            // The token model is what one call gives.
            std::string all;
            for (const token &t : tokens)
                all += t.escape ? t.byte : t.text;
            test::engine_state whole(flags);
            ASSERT_EQ(test::hex(test::convert_whole(whole, input)), test::hex(all))
                << "case " << n << " input " << test::hex(input);
        }
        for (int k = 0; k < 4; ++k) {
            const std::vector<size_t> cuts = generate_cuts(g, input.size(), 1);
            test::engine_state e(flags);
            const std::string got =
                test::convert_in_pieces(e, input, cuts, [&] { return 1 + g.below(4); });
            ASSERT_TRUE(matches(tokens, got)) << "case " << n << " flags " << flags << " input "
                                              << test::hex(input) << " got " << test::hex(got);
        }
    }
}

} // namespace
