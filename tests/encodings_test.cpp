// The UCS-4BE and BIG5 descriptors' operations, called through the descriptors: readers,
// writers and conversions on their edges, then the BIG5 tables end to end through them.
#include "encodings/big5.h"
#include "encodings/big5_tables.h"
#include "encodings/encoding_common.h"
#include "encodings/ucs4be.h"
#include "modules/zh_TW.BIG5/dense_big5.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t UNSET = 0x5A5A5A5A; // what a buffer holds where nothing was stored

// A wide character as its four bytes in native order.
std::string native(uint32_t wc)
{
    // The wide operations work on a wchar_t as it lies in memory, so the expected bytes depend on
    // the machine: 0x2D7 is D7 02 00 00 on a little-endian one.
    return std::string(reinterpret_cast<const char *>(&wc), sizeof wc);
}

// A state for calling descriptor operations directly, with the encodings' private blocks.
struct desc_state {
    // The zero fill matters: init_udata reuses a block it finds in the slot, so both slots have to
    // start out null.
    iconv_state st{};
    explicit desc_state(const encoding_desc *enc)
    {
        // The same encoding stands on both sides, so readers and writers alike find their
        // descriptor and private block in this one state.
        st.from_enc = st.to_enc = enc;
        // An encoding without private data has no init_udata. Its slots then stay null, which
        // free() accepts in the destructor.
        if (enc->init_udata != nullptr) {
            EXPECT_GT(enc->init_udata(&st.from_enc_udata), 0);
            EXPECT_GT(enc->init_udata(&st.to_enc_udata), 0);
        }
    }
    ~desc_state()
    {
        // The state owns both blocks; each slot was filled by its own call, so they are released
        // separately.
        free(st.from_enc_udata);
        free(st.to_enc_udata);
    }
};

// n is the number of bytes the reader uses up. It is 0 with EINVAL, when more input is needed, and
// with EILSEQ it is the length of the illegal sequence.
struct read_case {
    const char *name;
    const encoding_desc *enc;
    bool wide; // read_wchar instead of read_char
    std::string in;
    size_t n;
    int status;
    uint32_t inc; // ICV_NO_CHAR: not stored
};

// A byte-order mark is used up with status 0 but stores no inc. FF FE 00 00 is not taken as a sign
// of swapped bytes: it is the value 0xFFFE0000, illegal because its top bit is set. In BIG5, A4 0A
// uses up both bytes although 0A alone would be ASCII, while 80 41 uses up only the 80, since 80
// cannot start a pair, and leaves the 41 to be read next.
const read_case READ_CASES[] = {
    {"ucs4_one_byte", &ucs4be_desc, false, test::bytes("00"), 0, EINVAL, ICV_NO_CHAR},
    {"ucs4_two_bytes", &ucs4be_desc, false, test::bytes("00 00"), 0, EINVAL, ICV_NO_CHAR},
    {"ucs4_three_bytes", &ucs4be_desc, false, test::bytes("FF FF FF"), 0, EINVAL, ICV_NO_CHAR},
    {"ucs4_ascii", &ucs4be_desc, false, test::bytes("00 00 00 41 00"), 4, 0, 0x41},
    {"ucs4_nul", &ucs4be_desc, false, test::bytes("00 00 00 00"), 4, 0, 0},
    {"ucs4_bom", &ucs4be_desc, false, test::bytes("00 00 FE FF"), 4, 0, ICV_NO_CHAR},
    {"ucs4_le_bom", &ucs4be_desc, false, test::bytes("FF FE 00 00"), 4, EILSEQ, ICV_NO_CHAR},
    {"ucs4_fffe", &ucs4be_desc, false, test::bytes("00 00 FF FE"), 4, EILSEQ, ICV_NO_CHAR},
    {"ucs4_ffff", &ucs4be_desc, false, test::bytes("00 00 FF FF"), 4, EILSEQ, ICV_NO_CHAR},
    {"ucs4_1fffe", &ucs4be_desc, false, test::bytes("00 01 FF FE"), 4, 0, 0x1FFFE},
    {"ucs4_1ffff", &ucs4be_desc, false, test::bytes("00 01 FF FF"), 4, 0, 0x1FFFF},
    {"ucs4_d7ff", &ucs4be_desc, false, test::bytes("00 00 D7 FF"), 4, 0, 0xD7FF},
    {"ucs4_d800", &ucs4be_desc, false, test::bytes("00 00 D8 00"), 4, EILSEQ, ICV_NO_CHAR},
    {"ucs4_dfff", &ucs4be_desc, false, test::bytes("00 00 DF FF"), 4, EILSEQ, ICV_NO_CHAR},
    {"ucs4_e000", &ucs4be_desc, false, test::bytes("00 00 E0 00"), 4, 0, 0xE000},
    {"ucs4_past_unicode", &ucs4be_desc, false, test::bytes("00 11 00 00"), 4, 0, 0x110000},
    {"ucs4_7fffffff", &ucs4be_desc, false, test::bytes("7F FF FF FF"), 4, 0, 0x7FFFFFFF},
    {"ucs4_80000000", &ucs4be_desc, false, test::bytes("80 00 00 00"), 4, EILSEQ, ICV_NO_CHAR},

    {"big5_ascii", &big5_desc, false, test::bytes("41 A4"), 1, 0, 0x41},
    {"big5_pair", &big5_desc, false, test::bytes("A4 40"), 2, 0, 0xA440},
    {"big5_unassigned_pair", &big5_desc, false, test::bytes("FE FE"), 2, 0, 0xFEFE},
    {"big5_lone_lead", &big5_desc, false, test::bytes("A4"), 0, EINVAL, ICV_NO_CHAR},
    {"big5_trail_0a", &big5_desc, false, test::bytes("A4 0A"), 2, EILSEQ, ICV_NO_CHAR},
    {"big5_trail_7f", &big5_desc, false, test::bytes("A1 7F"), 2, EILSEQ, ICV_NO_CHAR},
    {"big5_trail_a0", &big5_desc, false, test::bytes("A1 A0"), 2, EILSEQ, ICV_NO_CHAR},
    {"big5_trail_ff", &big5_desc, false, test::bytes("A1 FF"), 2, EILSEQ, ICV_NO_CHAR},
    {"big5_first_80", &big5_desc, false, test::bytes("80 41"), 1, EILSEQ, ICV_NO_CHAR},
    {"big5_first_a0", &big5_desc, false, test::bytes("A0 41"), 1, EILSEQ, ICV_NO_CHAR},
    {"big5_first_ff", &big5_desc, false, test::bytes("FF"), 1, EILSEQ, ICV_NO_CHAR},

    {"big5w_a440", &big5_desc, true, native(0x2D7), 4, 0, 0xA440},
    {"big5w_ascii", &big5_desc, true, native(0x41), 4, 0, 0x41},
    {"big5w_nul", &big5_desc, true, native(0), 4, 0, 0},
    {"big5w_gap", &big5_desc, true, native(0x80), 4, EILSEQ, ICV_NO_CHAR},
    {"big5w_past_last", &big5_desc, true, native(0x3AA6), 4, EILSEQ, ICV_NO_CHAR},
    {"big5w_all_ones", &big5_desc, true, native(0xFFFFFFFF), 4, EILSEQ, ICV_NO_CHAR},
    {"big5w_three_bytes", &big5_desc, true, native(0x2D7).substr(0, 3), 0, EINVAL, ICV_NO_CHAR},
};

TEST(Encodings, Readers)
{
    for (const auto &c : READ_CASES) {
        SCOPED_TRACE(c.name);
        desc_state s(c.enc);
        // Starting from ICV_NO_CHAR makes a missing store visible, which is what the rows with
        // that value expect.
        uint32_t inc = ICV_NO_CHAR;
        const auto *in = reinterpret_cast<const unsigned char *>(c.in.data());
        icv_read_fn read = c.wide ? c.enc->read_wchar : c.enc->read_char;
        EXPECT_EQ(read(&s.st, in, c.in.size(), &inc), c.n);
        // The state is new for each row, so its status was 0 before the call and an error can only
        // come from this read.
        EXPECT_EQ(s.st.status, c.status);
        EXPECT_EQ(inc, c.inc);
    }
}

// A byte-order mark is skipped wherever it stands, not only before the first character.
TEST(Encodings, Ucs4ByteOrderMarkAnywhere)
{
    // One state serves the whole text, so the marks after the first character are read with the
    // private block already settled.
    desc_state s(&ucs4be_desc);
    const std::string in = test::ucs4({0xFEFF, 0x41, 0xFEFF, 0xFEFF, 0x42, 0xFEFF});
    std::vector<uint32_t> incs;
    for (size_t pos = 0; pos < in.size();) {
        uint32_t inc = ICV_NO_CHAR;
        size_t n = ucs4be_desc.read_char(
            &s.st, reinterpret_cast<const unsigned char *>(in.data()) + pos, in.size() - pos, &inc);
        // This has to be an ASSERT: a reader that returned 0 would leave pos where it is and the
        // loop would never end.
        ASSERT_EQ(n, 4u);
        ASSERT_EQ(s.st.status, 0);
        // A mark leaves inc at ICV_NO_CHAR. Of the six values, the four marks drop out here and
        // two characters remain.
        if (inc != ICV_NO_CHAR)
            incs.push_back(inc);
        pos += n;
    }
    EXPECT_EQ(incs, (std::vector<uint32_t>{0x41, 0x42}));
}

// The private block: zero-filled when allocated, settled by the first read, and reused with
// its three fields cleared (other bits kept) by a reset.
TEST(Encodings, Ucs4PrivateState)
{
    void *slot = nullptr;
    ASSERT_EQ(ucs4be_desc.init_udata(&slot), 1);
    ASSERT_NE(slot, nullptr);
    auto *word = static_cast<uint32_t *>(slot);
    EXPECT_EQ(*word, 0u);

    iconv_state st{};
    // The state only borrows the block. slot keeps the ownership, and the single free at the end
    // releases it.
    st.from_enc_udata = slot;
    uint32_t inc = ICV_NO_CHAR;
    const std::string in = test::ucs4({0x41});
    ucs4be_desc.read_char(&st, reinterpret_cast<const unsigned char *>(in.data()), 4, &inc);
    // The first read leaves bits 0 and 8 set, although the character itself is an ordinary one.
    EXPECT_EQ(*word, 0x101u);

    *word |= 0xABC000u;
    // The word is now 0xABC101. The second init_udata must keep the same block and clear only the
    // low bits, which gives 0xABC000. A new allocation would leak the old block, and a full clear
    // would lose the other bits.
    void *before = slot;
    ASSERT_EQ(ucs4be_desc.init_udata(&slot), 1);
    EXPECT_EQ(slot, before);
    EXPECT_EQ(*word, 0xABC000u);
    free(slot);
}

// result is the number of bytes written. When the character does not fit, it is 0 with E2BIG, and
// nothing may be written, not even a part.
struct write_case {
    const char *name;
    const encoding_desc *enc;
    bool wide; // output_wchar instead of output_char
    uint32_t inc;
    size_t room;
    int result;
    int status;
    std::string out;
};

// The wide writer turns a BIG5 code into its dense number, so A440 becomes 0x2D7. FE FE has no
// UCS-4 value but is well formed and so still has a number, 0x3AA5. A code that is not well formed
// is no error here: it takes four bytes and status 0 like the others.
const write_case WRITE_CASES[] = {
    {"ucs4_no_room", &ucs4be_desc, false, 0x4E00, 3, 0, E2BIG, ""},
    {"ucs4_fits", &ucs4be_desc, false, 0x4E00, 4, 4, 0, test::bytes("00 00 4E 00")},
    {"big5_pair_no_room", &big5_desc, false, 0xA440, 1, 0, E2BIG, ""},
    {"big5_pair", &big5_desc, false, 0xA440, 2, 2, 0, test::bytes("A4 40")},
    {"big5_ascii", &big5_desc, false, 0x41, 1, 1, 0, test::bytes("41")},
    {"big5_nul", &big5_desc, false, 0, 1, 1, 0, test::bytes("00")},
    {"big5w_no_room", &big5_desc, true, 0xA440, 3, 0, E2BIG, ""},
    {"big5w_a440", &big5_desc, true, 0xA440, 4, 4, 0, native(0x2D7)},
    {"big5w_unassigned_pair", &big5_desc, true, 0xFEFE, 4, 4, 0, native(0x3AA5)},
    {"big5w_ascii", &big5_desc, true, 0x41, 4, 4, 0, native(0x41)},
    {"big5w_nul", &big5_desc, true, 0, 4, 4, 0, native(0)},
    // Incs that are no BIG5 code get the all-ones wide character.
    {"big5w_single_high_byte", &big5_desc, true, 0x80, 4, 4, 0, native(0xFFFFFFFF)},
    {"big5w_lone_lead", &big5_desc, true, 0xA1, 4, 4, 0, native(0xFFFFFFFF)},
    {"big5w_bad_lead", &big5_desc, true, 0x8040, 4, 4, 0, native(0xFFFFFFFF)},
    {"big5w_bad_trail", &big5_desc, true, 0xA10A, 4, 4, 0, native(0xFFFFFFFF)},
    {"big5w_three_bytes", &big5_desc, true, 0x10000, 4, 4, 0, native(0xFFFFFFFF)},
};

TEST(Encodings, Writers)
{
    for (const auto &c : WRITE_CASES) {
        SCOPED_TRACE(c.name);
        desc_state s(c.enc);
        // The buffer is larger than the largest room, so bytes written beyond the character or the
        // room land in the pattern and are found by comparing all eight.
        std::string buf(8, '\x5A');
        icv_output_fn write = c.wide ? c.enc->output_wchar : c.enc->output_char;
        EXPECT_EQ(write(&s.st, c.inc, reinterpret_cast<unsigned char *>(buf.data()), c.room),
                  c.result);
        EXPECT_EQ(s.st.status, c.status);
        EXPECT_EQ(test::hex(buf), test::hex(c.out + std::string(8 - c.out.size(), '\x5A')));
    }
}

// The result tells three cases apart: 4 for a stored value, 0 for a code that has none, and -1 for
// ICV_NO_CHAR.
struct to_ucs4_case {
    const char *name;
    const encoding_desc *enc;
    uint32_t inc;
    int result;
    uint32_t ucs4; // UNSET when nothing may be stored
};

// A15A decodes to 0x2574, but that value does not convert back, as its row in FROM_UCS4_CASES
// shows. FEFE is well formed and yet has no value.
const to_ucs4_case TO_UCS4_CASES[] = {
    {"ucs4_nul", &ucs4be_desc, 0, 4, 0},
    {"ucs4_value", &ucs4be_desc, 0x10FFFF, 4, 0x10FFFF},
    {"ucs4_no_char", &ucs4be_desc, ICV_NO_CHAR, -1, UNSET},
    {"big5_nul", &big5_desc, 0, 4, 0},
    {"big5_ascii", &big5_desc, 0x7F, 4, 0x7F},
    {"big5_pair", &big5_desc, 0xA440, 4, 0x4E00},
    {"big5_read_only_code", &big5_desc, 0xA15A, 4, 0x2574},
    {"big5_first_code", &big5_desc, 0xA140, 4, 0x3000},
    {"big5_unassigned_pair", &big5_desc, 0xFEFE, 0, UNSET},
    {"big5_below_first_code", &big5_desc, 0xA13F, 0, UNSET},
};

TEST(Encodings, IncToUcs4)
{
    for (const auto &c : TO_UCS4_CASES) {
        SCOPED_TRACE(c.name);
        // The initialiser sets only the first element to UNSET and the rest to zero, which is why
        // only the first is checked.
        uint32_t ucs4[ICV_PIVOT_MAX] = {UNSET};
        size_t len = UNSET;
        EXPECT_EQ(c.enc->inc_to_ucs4(ucs4, &len, c.inc), c.result);
        EXPECT_EQ(ucs4[0], c.ucs4);
        // The length, like the value, must stay untouched unless a value was stored.
        EXPECT_EQ(len, c.result > 0 ? 4u : size_t{UNSET});
    }
}

struct from_ucs4_case {
    const char *name;
    const encoding_desc *enc;
    std::vector<uint32_t> ucs4;
    int result;
    uint32_t inc; // UNSET when nothing may be stored
};

// In the last row 8 bytes are offered and the result is still 4: one call converts the first value
// and leaves 0x4E00 alone. Values without a code give 0 and store nothing.
const from_ucs4_case FROM_UCS4_CASES[] = {
    {"ucs4_value", &ucs4be_desc, {0x4E00}, 4, 0x4E00},
    {"big5_ascii", &big5_desc, {0x41}, 4, 0x41},
    {"big5_nul", &big5_desc, {0}, 4, 0},
    {"big5_4e00", &big5_desc, {0x4E00}, 4, 0xA440},
    {"big5_3000", &big5_desc, {0x3000}, 4, 0xA140},
    {"big5_section_sign", &big5_desc, {0xA7}, 4, 0xA1B1},
    {"big5_0080", &big5_desc, {0x80}, 0, UNSET},
    {"big5_00a1", &big5_desc, {0xA1}, 0, UNSET},
    {"big5_euro", &big5_desc, {0x20AC}, 0, UNSET},
    {"big5_read_only_value", &big5_desc, {0x2574}, 0, UNSET},
    {"big5_beyond_bmp", &big5_desc, {0x20000}, 0, UNSET},
    {"big5_two_values_one_converted", &big5_desc, {0x41, 0x4E00}, 4, 0x41},
};

TEST(Encodings, Ucs4ToInc)
{
    for (const auto &c : FROM_UCS4_CASES) {
        SCOPED_TRACE(c.name);
        // The second element is there to catch a store beyond the first inc.
        uint32_t inc[2] = {UNSET, UNSET};
        // The length is passed in bytes, hence the factor of 4.
        EXPECT_EQ(c.enc->ucs4_to_inc(inc, c.ucs4.data(), c.ucs4.size() * 4), c.result);
        EXPECT_EQ(inc[0], c.inc);
        EXPECT_EQ(inc[1], UNSET) << "more than one inc stored";
    }
}

TEST(Encodings, HexValue)
{
    // 0x130 and 0xFFFFFF30 end in the byte of the digit 0, so a version that looked at the low
    // byte alone would wrongly return 0 for them. The other refused values lie directly beside the
    // ranges of digits and letters.
    const struct {
        uint32_t inc;
        int value;
    } cases[] = {{0x30, 0},  {0x39, 9},  {0x41, 10},  {0x61, 10},      {0x46, 15},
                 {0x66, 15}, {0x2F, -1}, {0x3A, -1},  {0x40, -1},      {0x47, -1},
                 {0x60, -1}, {0x67, -1}, {0x130, -1}, {0xFFFFFF30, -1}};
    for (const encoding_desc *enc : {&ucs4be_desc, &big5_desc})
        for (const auto &c : cases)
            EXPECT_EQ(enc->hex_value(c.inc), c.value) << std::hex << c.inc;
}

// inc_to_mb splits from the highest non-zero byte, and mb_to_inc packs the bytes back.
TEST(Encodings, IncPacking)
{
    // Leading zero bytes are dropped but inner ones are kept: 0x01000041 gives four bytes. The
    // value 0 still gives one byte, otherwise NUL would vanish from the output.
    const struct {
        uint32_t inc;
        const char *bytes;
    } cases[] = {{0, "00"},
                 {0x41, "41"},
                 {0xA440, "A4 40"},
                 {0x10000, "01 00 00"},
                 {0x01000041, "01 00 00 41"},
                 {0xFFFFFFFF, "FF FF FF FF"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        unsigned char mb[4];
        size_t len = 0;
        inc_to_mb(mb, &len, c.inc);
        const std::string got(reinterpret_cast<const char *>(mb), len);
        EXPECT_EQ(test::hex(got), test::hex(test::bytes(c.bytes)));
        // The length has to be the one inc_to_mb returned, since mb holds nothing defined beyond
        // it.
        EXPECT_EQ(mb_to_inc(mb, len), c.inc);
    }
}

TEST(Encodings, Binsearch)
{
    // The last key has the top bit set: the comparison must be unsigned.
    const code_pair tab[] = {{10, 1}, {20, 2}, {30, 3}, {0x80000000u, 4}};
    // The count alone limits the search: 0x80000000 is the fourth key, so it is found with a count
    // of 4 but not with 3. Missing keys are tried below the first, between two, and above the
    // last.
    const struct {
        uint32_t key;
        int count;
        int index;
    } cases[] = {{10, 0, -1},          {10, 4, 0},  {20, 4, 1},  {0x80000000u, 4, 3},
                 {9, 4, -1},           {15, 4, -1}, {31, 4, -1}, {0xFFFFFFFFu, 4, -1},
                 {0x80000000u, 3, -1}, {30, 3, 2},  {10, 1, 0},  {20, 1, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(binsearch(c.key, tab, c.count), c.index) << c.key << " in " << c.count;
    EXPECT_EQ(binsearch(10, nullptr, 0), -1) << "count 0 must not read the table";
}

// Reading through the descriptor: every code of the reverse table decodes to its value.
TEST(Encodings, Big5ReadsEveryCodeOfTheReverseTable)
{
    desc_state s(&big5_desc);
    for (const code_pair &p : big5_unicode_tab) {
        // The key is the code with its lead in the high byte, so A440 is read from the bytes A4
        // 40.
        const unsigned char in[2] = {static_cast<unsigned char>(p.key >> 8),
                                     static_cast<unsigned char>(p.key)};
        uint32_t inc = ICV_NO_CHAR;
        ASSERT_EQ(big5_desc.read_char(&s.st, in, 2, &inc), 2u) << std::hex << p.key;
        ASSERT_EQ(s.st.status, 0) << std::hex << p.key;
        ASSERT_EQ(inc, p.key);
        uint32_t ucs4[ICV_PIVOT_MAX];
        size_t len = 0;
        ASSERT_EQ(big5_desc.inc_to_ucs4(ucs4, &len, inc), 4) << std::hex << p.key;
        ASSERT_EQ(len, 4u);
        ASSERT_EQ(ucs4[0], p.value) << std::hex << p.key;
    }
}

// Every well-formed pair that the reverse table lacks has no UCS-4 value.
TEST(Encodings, Big5PairsOutsideTheReverseTableHaveNoValue)
{
    // Indexed by the code itself; 0x10000 entries cover each code of two bytes.
    std::vector<bool> in_table(0x10000, false);
    for (const code_pair &p : big5_unicode_tab)
        in_table[p.key] = true;
    size_t unassigned = 0;
    for (uint32_t lead = 0xA1; lead <= 0xFE; ++lead) {
        for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
            // Skipping 7F to A0 leaves 63 + 94 = 157 trails for each lead.
            if (trail > 0x7E && trail < 0xA1)
                continue;
            const uint32_t code = lead << 8 | trail;
            if (in_table[code])
                continue;
            ++unassigned;
            uint32_t ucs4[ICV_PIVOT_MAX] = {UNSET};
            size_t len = UNSET;
            ASSERT_EQ(big5_desc.inc_to_ucs4(ucs4, &len, code), 0) << std::hex << code;
            ASSERT_EQ(ucs4[0], UNSET);
        }
    }
    // The count agrees only if the keys of the table are all different and all well-formed pairs.
    // A duplicate or an ill-formed key would mark fewer of the pairs visited here and leave more
    // unassigned than the subtraction gives.
    EXPECT_EQ(unassigned, 94u * 157u - BIG5_UNICODE_TAB_LEN);
}

// Every pair of the forward table: UCS-4 to inc to bytes, and the bytes read back to it.
TEST(Encodings, Big5RoundTripsEveryPairOfTheForwardTable)
{
    desc_state s(&big5_desc);
    // The walk starts from the forward table because the reverse one also has codes that are only
    // read, such as A15A, and those would not come back.
    for (const code_pair &p : unicode_big5_tab) {
        uint32_t inc = UNSET;
        ASSERT_EQ(big5_desc.ucs4_to_inc(&inc, &p.key, 4), 4) << std::hex << p.key;
        ASSERT_EQ(inc, p.value) << std::hex << p.key;
        unsigned char out[4];
        // Four bytes of room are offered, but a code from this table takes two, so the read below
        // is given exactly those two.
        ASSERT_EQ(big5_desc.output_char(&s.st, inc, out, sizeof out), 2) << std::hex << p.key;
        uint32_t back = ICV_NO_CHAR;
        ASSERT_EQ(big5_desc.read_char(&s.st, out, 2, &back), 2u);
        ASSERT_EQ(back, inc);
        uint32_t ucs4[ICV_PIVOT_MAX];
        size_t len = 0;
        ASSERT_EQ(big5_desc.inc_to_ucs4(ucs4, &len, back), 4) << std::hex << p.key;
        // Ending at the starting key ties the two tables together: the code that a value is
        // written as must decode to the same value.
        ASSERT_EQ(ucs4[0], p.key) << std::hex << p.value;
        ASSERT_EQ(s.st.status, 0);
    }
}

// The reader's byte classes agree with the dense numbering's on every input of one and two
// bytes: a character where it reads one, an incomplete lead where it needs a second byte,
// and illegal input (counting the lead with its bad trail) where it reports EILSEQ.
TEST(Encodings, Big5ReaderAgreesWithDenseNumbering)
{
    desc_state s(&big5_desc);
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            // With one byte available the second is still in memory, but neither function may let
            // it affect the result.
            for (size_t avail : {size_t{1}, size_t{2}}) {
                const char in[2] = {static_cast<char>(b0), static_cast<char>(b1)};
                errno = 0;
                int want = __mbtowc_dense_big5(nullptr, nullptr, in, avail);
                // Both failures return -1, so errno, cleared just before, is what separates
                // illegal bytes from a pair that is cut short.
                const bool bad = want < 0 && errno == EILSEQ;
                const bool incomplete = want < 0 && !bad;
                if (want == 0)
                    want = 1; // NUL is a character of one byte

                errno = 0;
                // Asks about the first byte alone: a failure that leaves errno at 0 means that the
                // byte can begin a pair.
                bool lead = __mbtowc_dense_big5(nullptr, nullptr, in, 1) < 0 && errno == 0;
                // The state is shared by all inputs, so an error left by the previous one has to
                // be cleared, or a good character would seem to fail.
                s.st.status = 0;
                uint32_t inc = ICV_NO_CHAR;
                size_t n = big5_desc.read_char(&s.st, reinterpret_cast<const unsigned char *>(in),
                                               avail, &inc);
                SCOPED_TRACE(test::hex(std::string(in, avail)));
                if (bad) {
                    ASSERT_EQ(s.st.status, EILSEQ);
                    // A4 0A counts as two illegal bytes because A4 is a lead, whereas 80 41 counts
                    // as one and the 41 is read afterwards.
                    ASSERT_EQ(n, lead ? 2u : 1u);
                    ASSERT_EQ(inc, ICV_NO_CHAR);
                } else if (incomplete) {
                    ASSERT_EQ(s.st.status, EINVAL);
                    ASSERT_EQ(n, 0u);
                } else {
                    ASSERT_EQ(s.st.status, 0);
                    ASSERT_EQ(n, static_cast<size_t>(want));
                    // A single byte is its own inc, and a pair is packed with the lead on top, so
                    // A4 40 becomes 0xA440.
                    ASSERT_EQ(inc, n == 1 ? b0 : (b0 << 8 | b1));
                }
            }
        }
    }
}

} // namespace
