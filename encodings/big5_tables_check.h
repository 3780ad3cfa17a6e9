// Compile-time checks of the BIG5 mapping tables. Included once, at the end of
// big5_tables.cpp, where the constexpr definitions of unicode_big5_tab,
// big5_unicode_tab and big5_decode_only are visible.
#ifndef BIG5_TABLES_CHECK_H
#define BIG5_TABLES_CHECK_H

#include <stddef.h>
#include <stdint.h>

namespace big5_check {

// Lead bytes 0xA1-0xFE times 157 trail bytes: every possible double-byte code.
constexpr size_t code_slots = 94 * 157;

constexpr bool is_trail(uint32_t t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

constexpr bool is_code(uint32_t c, uint32_t max_lead)
{
    return c <= 0xFFFF && (c >> 8) >= 0xA1 && (c >> 8) <= max_lead && is_trail(c & 0xFF);
}

// Dense index of a valid code: (lead - 0xA1) * 157 + position of the trail.
constexpr size_t slot(uint32_t c)
{
    uint32_t t = c & 0xFF;
    return ((c >> 8) - 0xA1) * 157 + (t <= 0x7E ? t - 0x40 : t - 0xA1 + 63);
}

constexpr bool keys_ascending(const code_pair *tab, size_t n)
{
    for (size_t i = 1; i < n; i++)
        if (tab[i - 1].key >= tab[i].key)
            return false;
    return true;
}

// Every key (or value) is within [lo, hi]; with hi <= 0xFFFF this also says bits 16-31 are zero.
constexpr bool all_within(const code_pair *tab, size_t n, bool of_key, uint32_t lo, uint32_t hi)
{
    for (size_t i = 0; i < n; i++) {
        uint32_t v = of_key ? tab[i].key : tab[i].value;
        if (v < lo || v > hi)
            return false;
    }
    return true;
}

constexpr bool all_codes(const code_pair *tab, size_t n, bool of_key, uint32_t max_lead)
{
    for (size_t i = 0; i < n; i++)
        if (!is_code(of_key ? tab[i].key : tab[i].value, max_lead))
            return false;
    return true;
}

// Smallest (want_max false) or largest value; n > 0.
constexpr uint32_t value_bound(const code_pair *tab, size_t n, bool want_max)
{
    uint32_t b = tab[0].value;
    for (size_t i = 1; i < n; i++)
        if (want_max ? tab[i].value > b : tab[i].value < b)
            b = tab[i].value;
    return b;
}

// No 16-bit value occurs twice; one bit per possible value.
constexpr bool values_unique(const code_pair *tab, size_t n)
{
    uint32_t seen[65536 / 32] = {};
    for (size_t i = 0; i < n; i++) {
        uint32_t v = tab[i].value;
        if (v > 0xFFFF || (seen[v >> 5] >> (v & 31)) & 1u)
            return false;
        seen[v >> 5] |= 1u << (v & 31);
    }
    return true;
}

// rev holds exactly the pairs of fwd turned round plus the pairs of extra. Needs rev's keys
// ascending and valid codes, fwd's values valid codes: then each fwd pair and each extra pair
// claims a distinct rev entry, and the counts leave no entry unclaimed.
constexpr bool is_inverse_plus(const code_pair *fwd, size_t nf, const code_pair *rev, size_t nr,
                               const code_pair *extra, size_t ne)
{
    if (nr != nf + ne)
        return false;
    constexpr uint32_t claimed = 0xFFFFFFFF;
    uint32_t ucs_at[code_slots] = {}; // 0: no entry
    for (size_t i = 0; i < nr; i++)
        ucs_at[slot(rev[i].key)] = rev[i].value;
    for (size_t i = 0; i < nf + ne; i++) {
        uint32_t code = i < nf ? fwd[i].value : extra[i - nf].key;
        uint32_t ucs = i < nf ? fwd[i].key : extra[i - nf].value;
        if (!is_code(code, 0xFE) || ucs == 0 || ucs_at[slot(code)] != ucs)
            return false;
        ucs_at[slot(code)] = claimed;
    }
    return true;
}

} // namespace big5_check

constexpr size_t big5_decode_only_len = sizeof big5_decode_only / sizeof big5_decode_only[0];

// Every entry was written: the bound is the declared length, and trailing zero-filled
// entries would break the ascending order or the first/last checks.
static_assert(sizeof unicode_big5_tab / sizeof unicode_big5_tab[0] == 13710);
static_assert(sizeof big5_unicode_tab / sizeof big5_unicode_tab[0] == 13717);
static_assert(big5_decode_only_len == 7);

static_assert(big5_check::keys_ascending(unicode_big5_tab, UNICODE_BIG5_TAB_LEN));
static_assert(unicode_big5_tab[0].key == 0x00A2);
static_assert(unicode_big5_tab[UNICODE_BIG5_TAB_LEN - 1].key == 0xFF64);
static_assert(big5_check::all_within(unicode_big5_tab, UNICODE_BIG5_TAB_LEN, true, 0x80, 0xFFFF));
static_assert(big5_check::all_codes(unicode_big5_tab, UNICODE_BIG5_TAB_LEN, false, 0xF9));
static_assert(big5_check::value_bound(unicode_big5_tab, UNICODE_BIG5_TAB_LEN, false) == 0xA140);
static_assert(big5_check::value_bound(unicode_big5_tab, UNICODE_BIG5_TAB_LEN, true) == 0xF9DC);
static_assert(big5_check::values_unique(unicode_big5_tab, UNICODE_BIG5_TAB_LEN));

static_assert(big5_check::keys_ascending(big5_unicode_tab, BIG5_UNICODE_TAB_LEN));
static_assert(big5_check::all_codes(big5_unicode_tab, BIG5_UNICODE_TAB_LEN, true, 0xFE));
static_assert(big5_unicode_tab[0].key == 0xA140);
static_assert(big5_unicode_tab[BIG5_UNICODE_TAB_LEN - 1].key == 0xF9DC);
static_assert(big5_check::all_within(big5_unicode_tab, BIG5_UNICODE_TAB_LEN, false, 0x80, 0xFFFF));
static_assert(big5_check::is_inverse_plus(unicode_big5_tab, UNICODE_BIG5_TAB_LEN, big5_unicode_tab,
                                          BIG5_UNICODE_TAB_LEN, big5_decode_only,
                                          big5_decode_only_len));

#endif
