// The byte readers (BIG5, UTF-8) and the locale's dense wide-character functions on
// arbitrary bytes.
// Each reader is compared with the byte classes of tests/big5_oracle.h, each character it reads
// is taken through UCS-4 and back where a way back exists, and the engine drives the same
// input from BIG5 to UCS-4BE (as bytes and as wide characters) and back again.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "encodings/utf8.h"
#include "fuzz/fuzz_support.h"
#include "generic_iconv/icv.h"
#include "modules/zh_TW.BIG5/dense_big5.h"
#include "tests/big5_oracle.h"

#include <errno.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

constexpr size_t FAILED = static_cast<size_t>(-1);

using oracle::dense;
using oracle::is_lead;
using oracle::is_trail;

std::string be32(uint32_t v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
    return std::string(b, 4);
}

std::string native32(uint32_t v)
{
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

// What one BIG5 read must give, from the byte classes alone.
struct read_result {
    size_t n;
    int status;
    uint32_t inc;
};

read_result classify_big5(const uint8_t *p, size_t left)
{
    if (p[0] < 0x80)
        return {1, 0, p[0]};
    if (!is_lead(p[0]))
        return {1, EILSEQ, ICV_NO_CHAR};
    if (left == 1)
        return {0, EINVAL, ICV_NO_CHAR};
    if (!is_trail(p[1]))
        return {2, EILSEQ, ICV_NO_CHAR};
    return {2, 0, uint32_t{p[0]} << 8 | p[1]};
}

// The locale function on the same bytes, and back.
void check_mbtowc(const uint8_t *p, size_t left)
{
    const char *s = reinterpret_cast<const char *>(p);
    wchar_t wc = static_cast<wchar_t>(0x5A5A5A5A);
    errno = 0;
    const int m = __mbtowc_dense_big5(nullptr, &wc, s, left);
    const int err = errno;
    wchar_t wc2 = 0;
    FUZZ_CHECK(__mbtowc_dense_big5(nullptr, nullptr, s, left) == m); // no store, same answer
    FUZZ_CHECK(__mbtowc_dense_big5(nullptr, &wc2, s, 0) == -1);
    if (p[0] < 0x80) {
        FUZZ_CHECK(m == (p[0] == 0 ? 0 : 1) && wc == p[0]);
    } else if (!is_lead(p[0]) || (left >= 2 && !is_trail(p[1]))) {
        FUZZ_CHECK(m == -1 && err == EILSEQ && wc == static_cast<wchar_t>(0x5A5A5A5A));
        return;
    } else if (left == 1) {
        FUZZ_CHECK(m == -1 && err == 0 && wc == static_cast<wchar_t>(0x5A5A5A5A));
        return;
    } else {
        FUZZ_CHECK(m == 2 && static_cast<uint32_t>(wc) == dense(p[0], p[1]));
    }
    char mb[2] = {0, 0};
    const int k = __wctomb_dense_big5(nullptr, mb, wc);
    FUZZ_CHECK(k == (m == 0 ? 1 : m) && memcmp(mb, s, static_cast<size_t>(k)) == 0);
}

// A character read without error, through UCS-4 and through the wide-character side.
void round_trip_big5(iconv_state *st, uint32_t inc)
{
    uint32_t ucs4[ICV_PIVOT_MAX];
    size_t len = 0;
    const int r = big5_desc.inc_to_ucs4(ucs4, &len, inc);
    if (inc < 0x80) {
        FUZZ_CHECK(r == 4 && len == 4 && ucs4[0] == inc);
    } else if (r != 0) {
        // A code read has a way back when its value has a code; that code reads as the value.
        FUZZ_CHECK(r == 4 && len == 4 && ucs4[0] >= 0x80);
        uint32_t back = 0;
        if (big5_desc.ucs4_to_inc(&back, ucs4, 4) == 4) {
            uint32_t again[ICV_PIVOT_MAX];
            FUZZ_CHECK(big5_desc.inc_to_ucs4(again, &len, back) == 4 && again[0] == ucs4[0]);
        }
    }
    unsigned char w[4];
    FUZZ_CHECK(big5_desc.output_wchar(st, inc, w, 3) == 0 && st->status == E2BIG);
    st->status = 0;
    FUZZ_CHECK(big5_desc.output_wchar(st, inc, w, 4) == 4 && st->status == 0);
    uint32_t inc2 = ICV_NO_CHAR;
    FUZZ_CHECK(big5_desc.read_wchar(st, w, 4, &inc2) == 4 && st->status == 0 && inc2 == inc);
}

// Walks the bytes with the BIG5 reader; returns the UCS-4BE text the engine must make of
// them when illegal input is dropped, and sets *incomplete for a lead byte at the end.
std::string walk_big5(const uint8_t *data, size_t size, bool *incomplete)
{
    iconv_state st{};
    std::string ucs4be;
    *incomplete = false;
    for (size_t pos = 0; pos < size;) {
        const read_result want = classify_big5(data + pos, size - pos);
        st.status = 0;
        uint32_t inc = ICV_NO_CHAR;
        const size_t n = big5_desc.read_char(&st, data + pos, size - pos, &inc);
        FUZZ_CHECK(n == want.n && st.status == want.status && inc == want.inc);
        check_mbtowc(data + pos, size - pos);
        if (want.status == EINVAL) {
            *incomplete = true;
            break;
        }
        if (want.status == 0) {
            st.status = 0;
            round_trip_big5(&st, inc);
            uint32_t u[ICV_PIVOT_MAX];
            size_t len;
            if (big5_desc.inc_to_ucs4(u, &len, inc) > 0)
                ucs4be += be32(u[0]);
        }
        pos += n;
    }
    return ucs4be;
}

// Native wide characters with the BIG5 wide-character reader and the locale functions.
void walk_wide(const uint8_t *data, size_t size)
{
    iconv_state st{};
    for (size_t pos = 0; pos < size; pos += 4) {
        st.status = 0;
        uint32_t inc = ICV_NO_CHAR;
        const size_t n = big5_desc.read_wchar(&st, data + pos, size - pos, &inc);
        if (size - pos < 4) {
            FUZZ_CHECK(n == 0 && st.status == EINVAL && inc == ICV_NO_CHAR);
            return;
        }
        uint32_t wc;
        memcpy(&wc, data + pos, 4);
        FUZZ_CHECK(n == 4);
        char mb[2] = {0, 0};
        const int k = __wctomb_dense_big5(nullptr, mb, static_cast<wchar_t>(wc));
        if (wc < 0x80) {
            FUZZ_CHECK(st.status == 0 && inc == wc && k == 1 && mb[0] == static_cast<char>(wc));
        } else if (wc >= 0x100 && wc <= 0x3AA5) {
            const unsigned lead = 0xA1 + (wc - 0x100) / 157;
            const unsigned r = (wc - 0x100) % 157;
            const unsigned trail = r < 63 ? 0x40 + r : 0xA1 + (r - 63);
            FUZZ_CHECK(st.status == 0 && inc == (lead << 8 | trail) && k == 2);
            wchar_t back = 0;
            FUZZ_CHECK(__mbtowc_dense_big5(nullptr, &back, mb, 2) == 2 &&
                       static_cast<uint32_t>(back) == wc);
        } else {
            FUZZ_CHECK(st.status == EILSEQ && inc == ICV_NO_CHAR && k == -1);
        }
    }
}

// One engine conversion between two descriptors in one call with ample room.
struct engine_result {
    std::string out;
    size_t result;
    int err;
    size_t in_left;
};

engine_result convert(const encoding_desc *from, const encoding_desc *to, int from_wchar,
                      int to_wchar, uint32_t flags, const std::string &in)
{
    auto *st = static_cast<iconv_state *>(calloc(1, sizeof(iconv_state)));
    FUZZ_CHECK(st != nullptr);
    st->from_enc = from;
    st->to_enc = to;
    st->from_wchar = from_wchar;
    st->to_wchar = to_wchar;
    st->flags = flags;
    FUZZ_CHECK(_generic_iconv_open(st) == 1);
    fuzz::guarded ib(in.data(), in.size());
    fuzz::guarded ob(4 * in.size() + 16);
    const char *ip = ib.chars();
    size_t il = ib.size();
    char *op = ob.chars();
    size_t ol = ob.size();
    errno = 0;
    const size_t r = _generic_iconv(st, &ip, &il, &op, &ol);
    engine_result e{std::string(ob.chars(), ob.size() - ol), r, errno, il};
    FUZZ_CHECK(ip == ib.chars() + (ib.size() - il));
    _generic_iconv_close(st);
    free(st);
    return e;
}

// The dense wide characters of BIG5 text, one native value per character.
std::string big5_to_dense(const std::string &big5)
{
    std::string wide;
    for (size_t i = 0; i < big5.size();) {
        wchar_t wc;
        int m = __mbtowc_dense_big5(nullptr, &wc, big5.data() + i, big5.size() - i);
        FUZZ_CHECK(m >= 0);
        wide += native32(static_cast<uint32_t>(wc));
        i += m == 0 ? 1 : static_cast<size_t>(m);
    }
    return wide;
}

void check_big5(const uint8_t *data, size_t size)
{
    bool incomplete = false;
    const std::string ucs4be = walk_big5(data, size, &incomplete);

    // BIG5 bytes to UCS-4BE through the engine, illegal input dropped.
    const std::string in = fuzz::as_string(data, size);
    const engine_result e = convert(&big5_desc, &ucs4be_desc, 0, 0, BHV_DROP_ILLEGAL, in);
    FUZZ_CHECK(e.out == ucs4be);
    if (incomplete)
        FUZZ_CHECK(e.result == FAILED && e.err == EINVAL && e.in_left == 1);
    else
        FUZZ_CHECK(e.result == 0 && e.in_left == 0);

    // Back to BIG5 through the module; read again, it gives the same UCS-4 text unless some
    // value had no code of its own (decode-only codes then count as non-identical).
    const engine_result back = convert(&ucs4be_desc, &big5_desc, 0, 0, 0, ucs4be);
    FUZZ_CHECK(back.result != FAILED && back.in_left == 0);
    const engine_result again = convert(&big5_desc, &ucs4be_desc, 0, 0, 0, back.out);
    FUZZ_CHECK(again.result == 0);
    if (back.result == 0)
        FUZZ_CHECK(again.out == ucs4be);

    // The same text as dense wide characters, in and out of the engine.
    const std::string wide = big5_to_dense(back.out);
    const engine_result wide_in = convert(&big5_desc, &ucs4be_desc, 1, 0, 0, wide);
    FUZZ_CHECK(wide_in.result == 0 && wide_in.out == again.out);
    const engine_result wide_out = convert(&ucs4be_desc, &big5_desc, 0, 1, 0, ucs4be);
    FUZZ_CHECK(wide_out.result == back.result && wide_out.out == wide);
}

// UTF-8 from the table of well-formed byte sequences: per first byte, the length and the
// range of each following byte.
struct utf8_row {
    unsigned lo0, hi0, len;
    unsigned lo[3], hi[3];
};

constexpr utf8_row UTF8_ROWS[] = {
    {0x00, 0x7F, 1, {}, {}},
    {0xC2, 0xDF, 2, {0x80}, {0xBF}},
    {0xE0, 0xE0, 3, {0xA0, 0x80}, {0xBF, 0xBF}},
    {0xE1, 0xEC, 3, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xED, 0xED, 3, {0x80, 0x80}, {0x9F, 0xBF}},
    {0xEE, 0xEF, 3, {0x80, 0x80}, {0xBF, 0xBF}},
    {0xF0, 0xF0, 4, {0x90, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF1, 0xF3, 4, {0x80, 0x80, 0x80}, {0xBF, 0xBF, 0xBF}},
    {0xF4, 0xF4, 4, {0x80, 0x80, 0x80}, {0x8F, 0xBF, 0xBF}},
};

// What one UTF-8 read must give: an illegal sequence is the longest start of a well-formed
// one, at least a byte; input that ends inside a well-formed start is incomplete.
read_result classify_utf8(const uint8_t *p, size_t left)
{
    for (const utf8_row &r : UTF8_ROWS) {
        if (p[0] < r.lo0 || p[0] > r.hi0)
            continue;
        for (size_t i = 1; i < r.len; ++i) {
            if (i == left)
                return {0, EINVAL, ICV_NO_CHAR};
            if (p[i] < r.lo[i - 1] || p[i] > r.hi[i - 1])
                return {i, EILSEQ, ICV_NO_CHAR};
        }
        static constexpr unsigned FIRST_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        uint32_t u = p[0] & FIRST_BITS[r.len];
        for (size_t i = 1; i < r.len; ++i)
            u = u << 6 | (p[i] & 0x3F);
        return {r.len, 0, u};
    }
    return {1, EILSEQ, ICV_NO_CHAR};
}

void check_utf8(const uint8_t *data, size_t size)
{
    iconv_state st{};
    std::string ucs4be; // what the engine must make of the bytes, illegal input dropped
    std::string readable;   // the part of it that the UCS-4BE reader reads back as characters
    std::string wellformed; // their UTF-8 bytes
    bool incomplete = false;
    for (size_t pos = 0; pos < size;) {
        const read_result want = classify_utf8(data + pos, size - pos);
        st.status = 0;
        uint32_t inc = ICV_NO_CHAR;
        const size_t n = utf8_desc.read_char(&st, data + pos, size - pos, &inc);
        FUZZ_CHECK(n == want.n && st.status == want.status && inc == want.inc);
        if (want.status == EINVAL) {
            incomplete = true;
            break;
        }
        if (want.status == 0) {
            // The shortest form is the only form: writing the value gives the bytes read.
            unsigned char out[4];
            FUZZ_CHECK(utf8_desc.output_char(&st, inc, out, n - 1) == 0 && st.status == E2BIG);
            st.status = 0;
            FUZZ_CHECK(utf8_desc.output_char(&st, inc, out, 4) == static_cast<int>(n));
            FUZZ_CHECK(memcmp(out, data + pos, n) == 0);
            uint32_t u[ICV_PIVOT_MAX];
            size_t len = 0;
            FUZZ_CHECK(utf8_desc.inc_to_ucs4(u, &len, inc) == 4 && u[0] == inc);
            ucs4be += be32(inc);
            // The UCS-4BE reader takes U+FEFF as a byte-order mark and U+FFFE and U+FFFF
            // as illegal, where UTF-8 reads all three as characters: no way back for them.
            if (inc != 0xFEFF && inc != 0xFFFE && inc != 0xFFFF) {
                readable += be32(inc);
                wellformed.append(reinterpret_cast<const char *>(data + pos), n);
            }
        }
        pos += n;
    }
    const engine_result e =
        convert(&utf8_desc, &ucs4be_desc, 0, 0, BHV_DROP_ILLEGAL, fuzz::as_string(data, size));
    FUZZ_CHECK(e.out == ucs4be);
    if (incomplete)
        FUZZ_CHECK(e.result == FAILED && e.err == EINVAL && e.in_left > 0 && e.in_left < 4);
    else
        FUZZ_CHECK(e.result == 0 && e.in_left == 0);
    const engine_result back = convert(&ucs4be_desc, &utf8_desc, 0, 0, 0, readable);
    FUZZ_CHECK(back.result == 0 && back.out == wellformed);
}

// Every byte reader has an entry; each is fed every input.
struct byte_reader {
    const char *name;
    void (*check)(const uint8_t *data, size_t size);
};

const byte_reader READERS[] = {
    {"BIG5", check_big5},
    {"UTF-8", check_utf8},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    (void)fuzz::hold_translit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const byte_reader &r : READERS)
        if (size != 0)
            r.check(data, size);
    walk_wide(data, size);
    return 0;
}
