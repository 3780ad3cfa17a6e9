// Every byte pair through the BIG5 reader and the locale's bytes-to-wide function, against
// the byte classes and the dense numbering of tests/big5_oracle.h, with round trips wherever a
// way back exists. Everything is reached through the built module. (Every 32-bit wide value
// is swept in sweep_all_values_test.)
#include "generic_iconv/icv.h"
#include "tests/big5_oracle.h"
#include "tests/module_loader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string MODULE_PATH = std::string(ICV_MODULE_DIR) + "/UCS-4BE%BIG5.so";
constexpr uint32_t NO_CHAR = 0xFFFFFFFF;

using oracle::dense;
using oracle::is_lead;
using oracle::is_trail;

class Sweep : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m.load(MODULE_PATH));
        big5 = static_cast<const encoding_desc *>(dlsym(m.lib, "big5_desc"));
        ASSERT_NE(big5, nullptr);
    }

    test::module m;
    const encoding_desc *big5 = nullptr;
};

// A read of `len` bytes (exactly that much memory) and what it reports.
struct read_out {
    size_t n;
    int status;
    uint32_t inc;
};

read_out read_big5(const encoding_desc *d, const std::vector<unsigned char> &bytes)
{
    iconv_state st{};
    uint32_t inc = NO_CHAR;
    const size_t n = d->read_char(&st, bytes.data(), bytes.size(), &inc);
    return {n, st.status, inc};
}

TEST_F(Sweep, EveryByteSequenceThroughTheReader)
{
    auto *tab = static_cast<const code_pair *>(dlsym(m.lib, "big5_unicode_tab"));
    ASSERT_NE(tab, nullptr);
    std::vector<uint32_t> ucs4_of(0x10000, 0);
    for (int i = 0; i < 13717; ++i)
        ucs4_of[tab[i].key] = tab[i].value;

    int decode_only = 0;
    int with_value = 0;
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        // The byte alone.
        read_out one = read_big5(big5, {static_cast<unsigned char>(b0)});
        if (b0 < 0x80)
            ASSERT_TRUE(one.n == 1 && one.status == 0 && one.inc == b0) << b0;
        else if (is_lead(b0))
            ASSERT_TRUE(one.n == 0 && one.status == EINVAL && one.inc == NO_CHAR) << b0;
        else
            ASSERT_TRUE(one.n == 1 && one.status == EILSEQ && one.inc == NO_CHAR) << b0;

        for (unsigned b1 = 0; b1 < 256; ++b1) {
            SCOPED_TRACE(testing::Message() << std::hex << b0 << " " << b1);
            const read_out r =
                read_big5(big5, {static_cast<unsigned char>(b0), static_cast<unsigned char>(b1)});
            if (b0 < 0x80) {
                ASSERT_TRUE(r.n == 1 && r.status == 0 && r.inc == b0);
                continue;
            }
            if (!is_lead(b0) || !is_trail(b1)) {
                ASSERT_EQ(r.n, is_lead(b0) ? 2u : 1u);
                ASSERT_TRUE(r.status == EILSEQ && r.inc == NO_CHAR);
                continue;
            }
            const uint32_t code = b0 << 8 | b1;
            ASSERT_TRUE(r.n == 2 && r.status == 0 && r.inc == code);

            // To UCS-4 as the table says, and back where the value has a code.
            uint32_t u[8] = {};
            size_t len = 0;
            const int k = big5->inc_to_ucs4(u, &len, code);
            if (ucs4_of[code] == 0) {
                ASSERT_EQ(k, 0);
            } else {
                ++with_value;
                ASSERT_TRUE(k == 4 && len == 4 && u[0] == ucs4_of[code]);
                uint32_t back = 0;
                if (big5->ucs4_to_inc(&back, u, 4) != 4 || back != code)
                    ++decode_only;
            }

            // The wide-character side: the dense number, and back.
            iconv_state st{};
            unsigned char w[4];
            ASSERT_EQ(big5->output_wchar(&st, code, w, 4), 4);
            uint32_t wc;
            memcpy(&wc, w, 4);
            ASSERT_EQ(wc, dense(b0, b1));
            uint32_t inc = NO_CHAR;
            ASSERT_EQ(big5->read_wchar(&st, w, 4, &inc), 4u);
            ASSERT_TRUE(st.status == 0 && inc == code);
        }
    }
    EXPECT_EQ(with_value, 13717);
    EXPECT_EQ(decode_only, 13717 - 13710); // the codes that are read but never written
}

TEST_F(Sweep, EveryByteSequenceThroughTheLocaleFunction)
{
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            SCOPED_TRACE(testing::Message() << std::hex << b0 << " " << b1);
            const char s[2] = {static_cast<char>(b0), static_cast<char>(b1)};
            for (size_t avail : {size_t{1}, size_t{2}}) {
                if (avail == 1 && b1 != 0)
                    continue; // the second byte is not looked at
                wchar_t wc = 0x5A5A;
                errno = 0;
                const int r = m.mbtowc(nullptr, &wc, s, avail);
                const int err = errno;
                errno = 0;
                ASSERT_EQ(m.mbtowc(nullptr, nullptr, s, avail), r); // no store, same answer
                if (b0 < 0x80) {
                    ASSERT_TRUE(r == (b0 == 0 ? 0 : 1) && wc == static_cast<wchar_t>(b0));
                } else if (!is_lead(b0) || (avail == 2 && !is_trail(b1))) {
                    ASSERT_TRUE(r == -1 && err == EILSEQ && wc == 0x5A5A);
                } else if (avail == 1) {
                    ASSERT_TRUE(r == -1 && err == 0 && wc == 0x5A5A);
                } else {
                    ASSERT_TRUE(r == 2 && static_cast<uint32_t>(wc) == dense(b0, b1));
                    char back[2] = {0, 0};
                    ASSERT_EQ(m.wctomb(nullptr, back, wc), 2);
                    ASSERT_TRUE(back[0] == s[0] && back[1] == s[1]);
                }
            }
        }
    }
}

} // namespace
