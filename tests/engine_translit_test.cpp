// Transliteration of characters the target lacks, through the test library that this build of
// the engine loads: what the library reports decides between its values, nothing, and the
// default replacement, and counts it cannot have written are never trusted.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "tests/fake_translit.h"
#include "tests/test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

class Translit : public ::testing::Test {
  protected:
    // The test's own handle of the library the engine loads, to set what it reports.
    static inline void *lib = nullptr;
    static inline fake_translit_set_fn set = nullptr;
    static inline fake_translit_leave_count_fn leave_count = nullptr;
    static inline fake_translit_calls_fn calls = nullptr;

    static void SetUpTestSuite()
    {
        lib = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW);
        if (lib == nullptr)
            return;
        set = reinterpret_cast<fake_translit_set_fn>(dlsym(lib, "fake_translit_set"));
        leave_count =
            reinterpret_cast<fake_translit_leave_count_fn>(dlsym(lib, "fake_translit_leave_count"));
        calls = reinterpret_cast<fake_translit_calls_fn>(dlsym(lib, "fake_translit_calls"));
    }
    static void TearDownTestSuite()
    {
        if (lib != nullptr)
            dlclose(lib);
    }

    iconv_state st{};

    void SetUp() override
    {
        ASSERT_NE(lib, nullptr) << dlerror();
        ASSERT_TRUE(set != nullptr && leave_count != nullptr && calls != nullptr);
        st.from_enc = &ucs4be_desc;
        st.to_enc = &big5_desc;
        ASSERT_EQ(_generic_iconv_open(&st), 1);
    }
    void TearDown() override { _generic_iconv_close(&st); }
};

TEST_F(Translit, OpenFindsTheFunction)
{
    EXPECT_NE(st.translit_lib, nullptr);
    EXPECT_NE(st.translit, nullptr);
}

struct translit_case {
    const char *name;
    int result; // what the function returns
    std::vector<uint32_t> values;
    uint32_t count; // bytes it reports
    std::string out;
    uint32_t flags = BHV_TRANSLIT_NON_ID;
    bool leave_count = false; // the function does not set the count at all
    unsigned calls = 1;
};

const std::vector<uint32_t> EIGHT_A(8, 0x41);

// clang-format off
const translit_case CASES[] = {
    {"values", 1, {0x41, 0x42}, 8, "AB"},
    {"count_decides_not_values", 1, {0x41, 0x42}, 4, "A"},
    {"double_byte_value", 1, {0x4E00}, 4, test::bytes("A4 40")},
    {"whole_area", 1, EIGHT_A, 32, "AAAAAAAA"},
    {"count_zero_removes", 1, {}, 0, ""},
    {"failure", 0, {0x41}, 4, "?"},
    {"value_target_lacks", 1, {0x41, 0xE9}, 8, "?"},
    // Counts the 32-byte area cannot hold, or not whole values: no transliteration.
    {"count_past_area", 1, EIGHT_A, 36, "?"},
    {"count_far_past_area", 1, EIGHT_A, 0x80000000u, "?"},
    {"count_not_whole_values", 1, {0x41, 0x42}, 6, "?"},
    {"count_not_set", 1, {0x41}, 4, "?", BHV_TRANSLIT_NON_ID, true},
    {"flag_off", 1, {0x41}, 4, "?", 0, false, 0},
    {"drop_comes_first", 1, {0x41}, 4, "", BHV_TRANSLIT_NON_ID | BHV_DROP_NON_ID, false, 0},
    {"hex_comes_first", 1, {0x41}, 4, "NI--00NI--00NI--00NI--E9",
     BHV_TRANSLIT_NON_ID | BHV_HEX_NON_ID, false, 0},
};
// clang-format on

// U+00E9 has no BIG5 code; whatever replaces it, the call counts its 4 input bytes.
TEST_F(Translit, ReplacesCharacterTheTargetLacks)
{
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.name);
        set(c.result, c.values.data(), static_cast<uint32_t>(c.values.size()), c.count);
        leave_count(c.leave_count);
        st.flags = c.flags;
        const unsigned before = calls();
        auto r = test::convert(_generic_iconv, &st, test::ucs4({0xE9}), 64);
        EXPECT_EQ(r.result, 4u);
        EXPECT_EQ(test::hex(r.out), test::hex(c.out));
        EXPECT_EQ(r.in_left, 0u);
        EXPECT_EQ(calls() - before, c.calls);
    }
    leave_count(0);
}

} // namespace
