// Round trips through the built modules, opened by the framework: every character of the
// BIG5 table goes UCS-4BE -> BIG5 -> UCS-4BE and UTF-8 -> BIG5 -> UTF-8 unchanged, and
// every code of the reverse table is read as its table value.
#include "encodings/big5_tables.h"
#include "framework/icvfw.h"
#include "tests/test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The tables as the UCS-4BE%BIG5 module exports them.
struct tables {
    void *lib = dlopen(ICV_MODULE_DIR "/UCS-4BE%BIG5.so", RTLD_NOW | RTLD_LOCAL);
    const code_pair *to_big5 = static_cast<const code_pair *>(dlsym(lib, "unicode_big5_tab"));
    const code_pair *from_big5 = static_cast<const code_pair *>(dlsym(lib, "big5_unicode_tab"));
    ~tables() { dlclose(lib); }
};

void put_ucs4(std::string *s, uint32_t u)
{
    s->append(test::ucs4({u}));
}

void put_utf8(std::string *s, uint32_t u)
{
    if (u < 0x80) {
        s->push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        s->push_back(static_cast<char>(0xC0 | (u >> 6)));
        s->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        s->push_back(static_cast<char>(0xE0 | (u >> 12)));
        s->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        s->push_back(static_cast<char>(0xF0 | (u >> 18)));
        s->push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        s->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

void put_big5(std::string *s, uint32_t code)
{
    if (code > 0xFF)
        s->push_back(static_cast<char>(code >> 8));
    s->push_back(static_cast<char>(code));
}

// Converts all of in with a conversion of the pair in one call.
std::string convert(icvfw_conv *cd, const std::string &in)
{
    const auto r = test::convert(icvfw_iconv, cd, in, 4 * in.size() + 16);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.in_left, 0u);
    return r.out;
}

// A one-shot conversion of the pair.
std::string convert_str(const char *from, const char *to, const std::string &in)
{
    std::string out(4 * in.size() + 16, '\0');
    size_t in_left = in.size(), out_left = out.size();
    icvfw_error err;
    EXPECT_EQ(icvfw_iconvstr(from, to, 0, ICV_MODULE_DIR, in.data(), &in_left, out.data(),
                             &out_left, &err),
              0u)
        << err.message;
    EXPECT_EQ(in_left, 0u);
    out.resize(out.size() - out_left);
    return out;
}

TEST(RoundTrip, EveryTableCharacter)
{
    const tables t;
    ASSERT_NE(t.to_big5, nullptr);
    struct side {
        const char *name;
        void (*put)(std::string *, uint32_t);
    };
    for (const side &s : {side{"UCS-4BE", put_ucs4}, side{"UTF-8", put_utf8}}) {
        SCOPED_TRACE(s.name);
        std::string text, big5;
        for (uint32_t c = 1; c < 0x80; ++c) {
            s.put(&text, c);
            put_big5(&big5, c);
        }
        for (size_t i = 0; i < UNICODE_BIG5_TAB_LEN; ++i) {
            s.put(&text, t.to_big5[i].key);
            put_big5(&big5, t.to_big5[i].value);
        }
        // The way there stays open while a one-shot conversion of the other module runs,
        // so each module's calls must reach its own entry points.
        icvfw_conv *there = icvfw_open(s.name, "BIG5", 0, ICV_MODULE_DIR, nullptr);
        ASSERT_NE(there, nullptr);
        const std::string got = convert(there, text);
        EXPECT_TRUE(got == big5) << "the table's BIG5 codes";
        EXPECT_TRUE(convert_str("BIG5", s.name, got) == text) << "the way back";
        icvfw_close(there);
    }
}

// Reading BIG5 uses the whole reverse table, codes that are only read included.
TEST(RoundTrip, EveryReverseTableCode)
{
    const tables t;
    ASSERT_NE(t.from_big5, nullptr);
    std::string big5, ucs4;
    for (size_t i = 0; i < BIG5_UNICODE_TAB_LEN; ++i) {
        put_big5(&big5, t.from_big5[i].key);
        put_ucs4(&ucs4, t.from_big5[i].value);
    }
    EXPECT_TRUE(convert_str("BIG5", "UCS-4BE", big5) == ucs4);
}

} // namespace
