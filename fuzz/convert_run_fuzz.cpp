// Differential fuzz target: the UCS-4BE%BIG5 conversion with and without its shortcut for
// runs of ordinary characters, on the same text, flags and cuttings, must show the same
// result, errno, output bytes, buffer arguments and state after every call.
//
// Input layout: a flags byte, a byte with the one-shot bit and the number of calls, two
// bytes per call (input bytes and output room), then three bytes per character (a class
// and a 16-bit value); one or two bytes left over end the input inside a character.
#include "encodings/big5_tables.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv.h"
#include "tests/convert_run_diff.h"

#include <cstdio>
#include <cstdlib>

namespace {

void append(std::string &s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>(v >> shift));
}

uint32_t character(uint8_t cls, uint32_t v)
{
    static constexpr uint32_t odd[] = {0,      0xFEFF, 0xD800,     0xDFFF,
                                       0xFFFE, 0xFFFF, 0x7FFFFFFF, 0x80000000};
    switch (cls & 7) {
    case 0:
    case 1:
        return v & 0x7F; // ASCII, NUL included
    case 2:
    case 3:
        return unicode_big5_tab[v % UNICODE_BIG5_TAB_LEN].key;
    case 4:
        return v; // any BMP value
    case 5:
        return (cls & 8) ? odd[v % 8] : 0x10000 + v; // specials, or just above the BMP
    case 6:
        return (uint32_t{cls} << 16 | v) & 0x7FFFFFFF; // the low half may have a code
    default:
        return uint32_t{cls} << 24 | v << 8 | (v & 0xFF); // four arbitrary bytes
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static constexpr uint32_t flag_of_bit[8] = {
        BHV_SKIP_NUL,        BHV_SUBST_ILLEGAL,
        BHV_DROP_ILLEGAL,    BHV_HEX_ILLEGAL,
        BHV_DROP_NON_ID,     BHV_HEX_NON_ID,
        BHV_TRANSLIT_NON_ID, BHV_UNHEX_ILLEGAL | BHV_UNHEX_NON_ID};
    diff::scenario s{{}, 0, (data[1] & 1) != 0, {}};
    for (int b = 0; b < 8; ++b)
        if (data[0] & (1 << b))
            s.flags |= flag_of_bit[b];
    size_t calls = (data[1] >> 1) & 7;
    size_t i = 2;
    for (; calls > 0 && i + 2 <= size; --calls, i += 2) {
        const bool flush = data[i] == 0xFF;
        s.steps.push_back({flush ? 0u : size_t{data[i]}, size_t{data[i + 1]}, flush});
    }
    for (; i + 3 <= size; i += 3)
        append(s.input, character(data[i], uint32_t{data[i + 1]} << 8 | data[i + 2]));
    for (; i < size; ++i)
        s.input.push_back(static_cast<char>(data[i]));

    const diff::entry_points api = {_icv_open_attr, _icv_iconv, _icv_close};
    std::string d = diff::compare(api, s);
    if (!d.empty()) {
        std::fprintf(stderr, "shortcut and per-character path differ: %s\n", d.c_str());
        std::abort();
    }
    return 0;
}
