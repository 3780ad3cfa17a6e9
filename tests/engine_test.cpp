// The engine's generic behaviours, driven through small fake descriptors: all-or-nothing
// output with composed codes, the conversion loop's paths and policies, the source's private
// state around a failed character, flush with a reset sequence, and open/close. Linked with
// a transliteration path where no library exists.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "generic_iconv/engine.h"
#include "generic_iconv/escape_text.h"
#include "tests/test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

// POSIX lets dlopen change errno even when it succeeds; glibc happens not to. This stand-in
// always does, so that the tests see whether the engine keeps the errno of a failed open.
extern "C" void *dlopen(const char *file, int mode) noexcept
{
    using dlopen_fn = void *(*)(const char *, int);
    static const auto real = reinterpret_cast<dlopen_fn>(dlsym(RTLD_NEXT, "dlopen"));
    void *h = real(file, mode);
    errno = ENOENT;
    return h;
}

namespace {

// What the fakes saw; cleared by every fixture.
struct fake_log {
    int src_inits = 0;
    int dst_inits = 0;
    int failed_inits = 0;
};
fake_log g_log;

// The fake source's private state: a count of reads, and what save_udata remembered.
struct src_udata {
    int reads;
    int saved;
    int saves;
    int restores;
};

struct dst_udata {
    int saves;
    int restores;
};

int src_init(void **slot)
{
    ++g_log.src_inits;
    if (*slot == nullptr)
        *slot = calloc(1, sizeof(src_udata));
    static_cast<src_udata *>(*slot)->reads = 0;
    return 1;
}

int dst_init(void **slot)
{
    ++g_log.dst_inits;
    if (*slot == nullptr)
        *slot = calloc(1, sizeof(dst_udata));
    return 1;
}

int failing_init(void **)
{
    ++g_log.failed_inits;
    errno = ENOMEM;
    return -1;
}

void src_save(void *u)
{
    auto *s = static_cast<src_udata *>(u);
    s->saved = s->reads;
    ++s->saves;
}

void src_restore(void *u)
{
    auto *s = static_cast<src_udata *>(u);
    s->reads = s->saved;
    ++s->restores;
}

void dst_save(void *u)
{
    ++static_cast<dst_udata *>(u)->saves;
}
void dst_restore(void *u)
{
    ++static_cast<dst_udata *>(u)->restores;
}

int no_hex_value(uint32_t)
{
    return -1;
}

// The fake source reads one byte per character, inc = byte, except:
//   FE        consumed, no character
//   E3 x y    illegal sequence of 3 bytes (EINVAL when fewer than 3 remain)
//   F0        the character F0, with raw bytes AB CD saved
//   F1        illegal, 1 byte, with raw bytes AB CD saved
// inc D0 has no UCS-4 value. As a target it writes the inc's low byte and converts
// nothing from UCS-4, so it only works as the target of itself.
size_t src_read(iconv_state *st, const unsigned char *in, size_t left, uint32_t *inc)
{
    ++static_cast<src_udata *>(st->from_enc_udata)->reads;
    switch (in[0]) {
    case 0xFE:
        return 1;
    case 0xE3:
        if (left < 3) {
            st->status = EINVAL;
            return 0;
        }
        st->status = EILSEQ;
        return 3;
    case 0xF0:
    case 0xF1:
        st->raw_bytes[0] = 0xAB;
        st->raw_bytes[1] = 0xCD;
        st->raw_len = 2;
        if (in[0] == 0xF1) {
            st->status = EILSEQ;
            return 1;
        }
        break;
    }
    *inc = in[0];
    return 1;
}

int src_write(iconv_state *st, uint32_t inc, unsigned char *out, size_t room)
{
    if (room < 1) {
        st->status = E2BIG;
        return 0;
    }
    out[0] = static_cast<unsigned char>(inc);
    return 1;
}

int src_to_ucs4(uint32_t *ucs4, size_t *len, uint32_t inc)
{
    if (inc == 0xD0)
        return 0;
    ucs4[0] = inc;
    *len = 4;
    return 4;
}

int src_from_ucs4(uint32_t *, const uint32_t *, size_t)
{
    return 0;
}

// The fake target: every UCS-4 value but 0x80-0xFF is its own inc. An inc below 0x100 is
// written as one byte, any other as four bytes big-endian; a wide character is written as
// "W" and the inc's low byte. Its reset sequence is ESC ( B.
int dst_write_n(iconv_state *st, const unsigned char *bytes, size_t n, unsigned char *out,
                size_t room)
{
    if (room < n) {
        st->status = E2BIG;
        return 0;
    }
    memcpy(out, bytes, n);
    return static_cast<int>(n);
}

int dst_write(iconv_state *st, uint32_t inc, unsigned char *out, size_t room)
{
    const unsigned char b[4] = {
        static_cast<unsigned char>(inc >> 24), static_cast<unsigned char>(inc >> 16),
        static_cast<unsigned char>(inc >> 8), static_cast<unsigned char>(inc)};
    return inc < 0x100 ? dst_write_n(st, b + 3, 1, out, room) : dst_write_n(st, b, 4, out, room);
}

int dst_write_wide(iconv_state *st, uint32_t inc, unsigned char *out, size_t room)
{
    const unsigned char b[2] = {'W', static_cast<unsigned char>(inc)};
    return dst_write_n(st, b, 2, out, room);
}

int dst_reset(iconv_state *st, unsigned char *out, size_t room)
{
    return dst_write_n(st, reinterpret_cast<const unsigned char *>("\x1B(B"), 3, out, room);
}

int dst_from_ucs4(uint32_t *inc, const uint32_t *ucs4, size_t)
{
    if (ucs4[0] >= 0x80 && ucs4[0] <= 0xFF)
        return 0;
    inc[0] = ucs4[0];
    return 4;
}

constexpr encoding_desc fake_src = {
    GENERIC_UCS4_NON_ID_CHARS,
    sizeof(GENERIC_UCS4_NON_ID_CHARS),
    GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    16,
    GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    16,
    no_hex_value,
    src_init,
    src_save,
    src_restore,
    src_read,
    nullptr,
    src_write,
    nullptr,
    nullptr,
    src_to_ucs4,
    src_from_ucs4,
};

constexpr encoding_desc fake_dst = {
    GENERIC_UCS4_NON_ID_CHARS,
    sizeof(GENERIC_UCS4_NON_ID_CHARS),
    GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    16,
    GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    16,
    no_hex_value,
    dst_init,
    dst_save,
    dst_restore,
    nullptr,
    nullptr,
    dst_write,
    dst_write_wide,
    dst_reset,
    src_to_ucs4,
    dst_from_ucs4,
};

constexpr encoding_desc with_init(encoding_desc d, icv_init_udata_fn init)
{
    d.init_udata = init;
    return d;
}
constexpr encoding_desc failing_src = with_init(fake_src, failing_init);
constexpr encoding_desc failing_dst = with_init(fake_dst, failing_init);

// Direct conversion: 41 becomes 61, D0 is illegal, E9 has no target code, anything else
// is itself with a result that is neither -1 nor 0.
int hook(uint32_t *out, uint32_t inc)
{
    if (inc == 0xD0)
        return -1;
    if (inc == 0xE9)
        return 0;
    *out = inc == 0x41 ? 0x61 : inc;
    return 7;
}

class Engine : public ::testing::Test {
  protected:
    iconv_state st{};
    bool opened = false;

    void SetUp() override { g_log = {}; }
    void TearDown() override { close(); }
    void close()
    {
        if (opened)
            _generic_iconv_close(&st);
        opened = false;
        st = iconv_state{};
    }
    // Opens the engine on a fresh state, closing what was open before.
    void open(const encoding_desc *from, const encoding_desc *to)
    {
        close();
        st.from_enc = from;
        st.to_enc = to;
        ASSERT_EQ(_generic_iconv_open(&st), 1);
        opened = true;
    }
    src_udata &src() { return *static_cast<src_udata *>(st.from_enc_udata); }
    test::call_result convert(const std::string &in, size_t room)
    {
        return test::convert(_generic_iconv, &st, in, room);
    }
};

// ---- generic_output_str ----------------------------------------------------------------

constexpr uint32_t COMPOSED = 0xFFFF0001;
// clang-format off
const compose_entry COMPOSE_TAB[] = {
    {{0x61, 0x62, 0x63, 0}, 3, COMPOSED},
    {{0, 0, 0, 0}, 0, 0xFFFF0002}, // no members
    {{0x78, 0, 0, 0}, 1, COMPOSED}, // shadowed: the first entry found is used
};
// clang-format on

struct output_case {
    const char *name;
    std::vector<uint32_t> list;
    size_t room;
    std::string out; // empty when nothing counts as written
    int status = 0;
    int compose_on_output = 1;
    bool table = true;
    bool wide = false;
};

// clang-format off
const output_case OUTPUT_CASES[] = {
    {"third_does_not_fit", {0x41, 0x42, 0x43}, 2, "", E2BIG},
    {"exact_fit", {0x41, 0x42, 0x43}, 3, "ABC"},
    {"empty_list", {}, 0, ""},
    {"composed_expanded", {0x41, COMPOSED, 0x44}, 5, "AabcD"},
    {"composed_second_member_takes_back_all", {0x41, COMPOSED}, 2, "", E2BIG},
    {"composed_without_entry_skipped", {0x41, 0xFFFF0009, 0x44}, 2, "AD"},
    {"composed_entry_without_members_skipped", {0x41, 0xFFFF0002, 0x44}, 2, "AD"},
    {"composed_kept_when_composing_on_input", {0x41, COMPOSED}, 5,
     test::bytes("41 FF FF 00 01"), 0, 0},
    {"composed_kept_in_other_mode", {COMPOSED}, 4, test::bytes("FF FF 00 01"), 0, 2},
    {"composed_kept_without_table", {COMPOSED}, 4, test::bytes("FF FF 00 01"), 0, 1, false},
    {"wide_target", {0x41, 0x42}, 4, "WAWB", 0, 1, true, true},
};
// clang-format on

TEST_F(Engine, OutputIsAllOrNothing)
{
    for (const auto &c : OUTPUT_CASES) {
        SCOPED_TRACE(c.name);
        dst_udata ud{};
        iconv_state s{};
        s.to_enc = &fake_dst;
        s.to_enc_udata = &ud;
        s.to_wchar = c.wide;
        s.compose_on_output = c.compose_on_output;
        if (c.table) {
            s.compose_tab = COMPOSE_TAB;
            s.compose_tab_len = std::size(COMPOSE_TAB);
        }
        std::vector<char> buf(c.room + 1, '\x5A');
        char *out = buf.data();
        size_t left = c.room;
        generic_output_str(&s, c.list.data(), c.list.size() * 4, &out, &left);

        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(test::hex(std::string(buf.data(), static_cast<size_t>(out - buf.data()))),
                  test::hex(c.out));
        EXPECT_EQ(left, c.room - c.out.size());
        EXPECT_EQ(buf[c.room], '\x5A') << "written past the room";
        EXPECT_EQ(ud.saves, 1);
        EXPECT_EQ(ud.restores, c.status == E2BIG ? 1 : 0);
    }
}

// ---- incs_to_incs ----------------------------------------------------------------------

TEST_F(Engine, HeldIncsConvertToTargetIncs)
{
    st.from_enc = &ucs4be_desc;
    st.to_enc = &big5_desc;
    const uint32_t held[] = {0x4E, 0x49, 0x2D}; // "NI-"
    uint32_t out[6] = {};
    size_t len = 0;
    incs_to_incs(&st, out, &len, held, sizeof held);
    EXPECT_EQ(len, 12u);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 3), (std::vector<uint32_t>{0x4E, 0x49, 0x2D}));

    // With a direct converter it takes the place of the pivot.
    st.inc_to_inc = hook;
    const uint32_t a[] = {0x41};
    incs_to_incs(&st, out, &len, a, sizeof a);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(out[0], 0x61u);
}

// ---- the conversion loop ---------------------------------------------------------------

struct loop_case {
    const char *name;
    std::string in;
    std::string out;
    size_t result = 0;
    int err = 0;
    size_t in_left = 0;
    uint32_t flags = 0;
    bool iconvstr = false;
    bool direct = false; // the state's inc_to_inc hook is set
    size_t room = 64;
    const encoding_desc *to = &fake_dst;
};

using test::bytes;
constexpr size_t FAIL = test::FAIL;

// clang-format off
const loop_case LOOP_CASES[] = {
    {.name = "characters", .in = "AB", .out = "AB"},
    {.name = "no_character_consumed_silently", .in = bytes("FE 41 FE"), .out = "A"},
    {.name = "nul_written", .in = bytes("00 41"), .out = bytes("00 41")},
    {.name = "nul_ends_string", .in = bytes("41 00 42"), .out = "A", .in_left = 2,
     .iconvstr = true},
    {.name = "nul_skipped", .in = bytes("41 00 42"), .out = "AB", .flags = BHV_SKIP_NUL,
     .iconvstr = true},
    {.name = "non_identical_counted", .in = bytes("41 E9 E9"), .out = "A??", .result = 2},
    {.name = "non_identical_dropped", .in = bytes("E9 41"), .out = "A", .result = 1,
     .flags = BHV_DROP_NON_ID},
    {.name = "non_identical_escaped", .in = bytes("E9"), .out = "NI--E9", .result = 1,
     .flags = BHV_HEX_NON_ID},
    {.name = "non_identical_no_translit_library", .in = bytes("E9"), .out = "?", .result = 1,
     .flags = BHV_TRANSLIT_NON_ID},
    {.name = "illegal_stops", .in = bytes("41 E3 42 43 44"), .out = "A", .result = FAIL,
     .err = EILSEQ, .in_left = 4},
    {.name = "illegal_dropped_by_its_length", .in = bytes("41 E3 42 43 44"), .out = "AD",
     .flags = BHV_DROP_ILLEGAL},
    {.name = "illegal_replaced_once", .in = bytes("41 E3 42 43 44"), .out = "A?D",
     .flags = BHV_SUBST_ILLEGAL},
    {.name = "illegal_escaped_byte_by_byte", .in = bytes("41 E3 42 43 44"),
     .out = "AIL--E3IL--42IL--43D", .flags = BHV_HEX_ILLEGAL},
    {.name = "incomplete_stops", .in = bytes("41 E3 42"), .out = "A", .result = FAIL,
     .err = EINVAL, .in_left = 2, .flags = BHV_SUBST_ILLEGAL},
    {.name = "incomplete_string_without_policy", .in = bytes("41 E3 42"), .out = "A",
     .result = FAIL, .err = EINVAL, .in_left = 2, .iconvstr = true},
    {.name = "incomplete_string_replaced_consumes_rest", .in = bytes("41 E3 42"), .out = "A?",
     .flags = BHV_SUBST_ILLEGAL, .iconvstr = true},
    {.name = "incomplete_string_escape_is_empty", .in = bytes("41 E3 42"), .out = "A",
     .flags = BHV_HEX_ILLEGAL, .iconvstr = true},
    {.name = "no_ucs4_value_stops", .in = bytes("41 D0"), .out = "A", .result = FAIL,
     .err = EILSEQ, .in_left = 1},
    {.name = "no_ucs4_value_replaced", .in = bytes("D0 41"), .out = "?A",
     .flags = BHV_SUBST_ILLEGAL},
    // Escapes are made from the saved raw bytes, which last for one character only.
    {.name = "raw_bytes_non_identical", .in = bytes("F0 E9"), .out = "NI--ABNI--CDNI--E9",
     .result = 2, .flags = BHV_HEX_NON_ID},
    {.name = "raw_bytes_illegal", .in = bytes("F1 E3 42 43"),
     .out = "IL--ABIL--CDIL--E3IL--42IL--43", .flags = BHV_HEX_ILLEGAL},
    {.name = "list_does_not_fit", .in = bytes("41 E9"), .out = "A", .result = FAIL,
     .err = E2BIG, .in_left = 1, .flags = BHV_HEX_NON_ID, .room = 6},
    {.name = "output_full_with_input_left", .in = "AB", .out = "A", .result = FAIL,
     .err = E2BIG, .in_left = 1, .room = 1},
    {.name = "no_room_at_entry", .in = bytes("FE"), .out = "", .result = FAIL, .err = E2BIG,
     .in_left = 1, .room = 0},
    {.name = "no_input", .in = "", .out = ""},
    {.name = "direct_converter", .in = "AB", .out = "aB", .direct = true},
    {.name = "direct_converter_illegal", .in = bytes("41 D0"), .out = "a", .result = FAIL,
     .err = EILSEQ, .in_left = 1, .direct = true},
    {.name = "direct_converter_illegal_replaced", .in = bytes("D0"), .out = "?",
     .flags = BHV_SUBST_ILLEGAL, .direct = true},
    {.name = "direct_converter_non_identical", .in = bytes("E9"), .out = "NI--E9", .result = 1,
     .flags = BHV_HEX_NON_ID, .direct = true},
    // Source and target the same: incs are copied, even those the descriptor cannot
    // take to UCS-4 or back.
    {.name = "same_descriptor_copies", .in = bytes("41 D0 F0 E9 00"),
     .out = bytes("41 D0 F0 E9 00"), .to = &fake_src},
};
// clang-format on

TEST_F(Engine, ConversionLoop)
{
    for (const auto &c : LOOP_CASES) {
        SCOPED_TRACE(c.name);
        open(&fake_src, c.to);
        st.flags = c.flags;
        st.via_iconvstr = c.iconvstr;
        if (c.direct)
            st.inc_to_inc = hook;
        auto r = convert(c.in, c.room);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(test::hex(r.out), test::hex(c.out));
        EXPECT_EQ(r.in_left, c.in_left);
    }
}

// A character that fails leaves the source's private state as it was before that character;
// characters written and consumed keep what they advanced.
TEST_F(Engine, SourceStateRestoredAroundFailedCharacter)
{
    const struct {
        const char *name;
        std::string in;
        uint32_t flags;
        size_t room;
        int reads; // what the state holds after the call
        int restores;
    } cases[] = {
        {"illegal", bytes("41 42 E3 43 44"), 0, 8, 2, 1},
        {"list_does_not_fit", bytes("41 E9"), BHV_HEX_NON_ID, 6, 1, 1},
        {"output_full", "AB", 0, 1, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(&fake_src, &fake_dst);
        st.flags = c.flags;
        auto r = convert(c.in, c.room);
        EXPECT_EQ(r.result, FAIL);
        EXPECT_EQ(src().reads, c.reads);
        EXPECT_EQ(src().restores, c.restores);
    }
}

// A character whose list did not fit is written once, whole, by the call that has room.
TEST_F(Engine, RetryAfterNoRoomWritesTheListOnce)
{
    open(&fake_src, &fake_dst);
    st.flags = BHV_HEX_NON_ID;
    auto r = convert(bytes("41 E9 42"), 6);
    ASSERT_EQ(r.result, FAIL);
    ASSERT_EQ(r.in_left, 2u);
    r = convert(bytes("E9 42"), 64);
    EXPECT_EQ(r.result, 1u);
    EXPECT_EQ(r.out, "NI--E9B");
}

TEST_F(Engine, NullStateIsBadHandle)
{
    errno = 0;
    EXPECT_EQ(_generic_iconv(nullptr, nullptr, nullptr, nullptr, nullptr), FAIL);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(test::convert(_generic_iconv, static_cast<iconv_state *>(nullptr), "A", 4).err,
              EBADF);
}

// ---- flush -----------------------------------------------------------------------------

TEST_F(Engine, FlushWritesResetSequence)
{
    open(&fake_src, &fake_dst);

    auto r = test::flush(_generic_iconv, &st, 2);
    EXPECT_EQ(r.result, FAIL);
    EXPECT_EQ(r.err, E2BIG);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.out_left, 2u);
    EXPECT_EQ(st.status, E2BIG);
    EXPECT_EQ(src().restores, 1);
    EXPECT_EQ(g_log.src_inits, 1) << "re-initialised after a failed flush";

    r = test::flush(_generic_iconv, &st, 3);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.out, "\x1B(B");
    EXPECT_EQ(r.out_left, 0u);
    EXPECT_EQ(st.status, 0);
    EXPECT_EQ(src().restores, 2);
    EXPECT_EQ(g_log.src_inits, 2);
    EXPECT_EQ(g_log.dst_inits, 2);

    // Without an output buffer: nothing is written or restored, both sides re-initialised.
    src().reads = 5;
    char *null_out = nullptr;
    EXPECT_EQ(_generic_iconv(&st, nullptr, nullptr, &null_out, nullptr), 0u);
    EXPECT_EQ(_generic_iconv(&st, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(src().reads, 0);
    EXPECT_EQ(src().restores, 2);
    EXPECT_EQ(g_log.src_inits, 4);
    EXPECT_EQ(g_log.dst_inits, 4);
}

// ---- open and close --------------------------------------------------------------------

TEST_F(Engine, OpenAndClose)
{
    const struct {
        const char *name;
        const encoding_desc *from, *to;
        int result;
        int src_inits, dst_inits, failed_inits;
        bool from_block, to_block;
    } cases[] = {
        {"both_sides", &fake_src, &fake_dst, 1, 1, 1, 0, true, true},
        {"source_init_fails", &failing_src, &fake_dst, 0, 0, 0, 1, false, false},
        {"target_init_fails", &fake_src, &failing_dst, 0, 1, 0, 1, true, false},
        {"same_descriptor_both_sides", &fake_src, &fake_src, 1, 2, 0, 0, true, true},
        {"no_private_state", &big5_desc, &big5_desc, 1, 0, 0, 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_log = {};
        iconv_state s{};
        s.from_enc = c.from;
        s.to_enc = c.to;
        errno = 0;
        EXPECT_EQ(_generic_iconv_open(&s), c.result);
        if (c.result == 0) {
            EXPECT_EQ(errno, ENOMEM) << "errno of the failing init_udata";
        }
        EXPECT_EQ(g_log.src_inits, c.src_inits);
        EXPECT_EQ(g_log.dst_inits, c.dst_inits);
        EXPECT_EQ(g_log.failed_inits, c.failed_inits);
        EXPECT_EQ(s.from_enc_udata != nullptr, c.from_block);
        EXPECT_EQ(s.to_enc_udata != nullptr, c.to_block);
        if (c.from_block && c.to_block) {
            EXPECT_NE(s.from_enc_udata, s.to_enc_udata);
        }
        EXPECT_EQ(s.translit_lib, nullptr);
        EXPECT_EQ(s.translit, nullptr);

        _generic_iconv_close(&s);
        EXPECT_EQ(s.from_enc_udata, nullptr);
        EXPECT_EQ(s.to_enc_udata, nullptr);
    }
}

} // namespace
