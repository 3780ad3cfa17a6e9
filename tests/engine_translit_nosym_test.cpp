// A library at the transliteration path without the function: it is loaded and released
// with the state, and characters the target lacks get the default replacement.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "tests/test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

int failing_init(void **)
{
    errno = ENOMEM;
    return -1;
}

TEST(TranslitWithoutSymbol, LoadedAndReleasedWithTheState)
{
    // A local copy, so that only init_udata differs from the real source and the shared descriptor
    // stays unchanged.
    encoding_desc failing_src = ucs4be_desc;
    failing_src.init_udata = failing_init;
    const struct {
        const char *name;
        const encoding_desc *from;
        int result;
    } cases[] = {{"opens", &ucs4be_desc, 1}, {"source_init_fails", &failing_src, 0}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        iconv_state st{};
        st.from_enc = c.from;
        st.to_enc = &big5_desc;
        EXPECT_EQ(_generic_iconv_open(&st), c.result);
        EXPECT_NE(st.translit_lib, nullptr) << "loaded whatever init_udata did";
        EXPECT_EQ(st.translit, nullptr);
        if (c.result == 1) {
            st.flags = BHV_TRANSLIT_NON_ID;
            auto r = test::convert(_generic_iconv, &st, test::ucs4({0xE9}), 8);
            // U+00E9 is one 4-byte UCS-4BE character, and the result counts its input bytes, not
            // characters, hence 4 for a single "?".
            EXPECT_EQ(r.result, 4u);
            EXPECT_EQ(r.out, "?");
        }
        // Runs after a failed open too, since the state still holds the library handle then.
        _generic_iconv_close(&st);
        EXPECT_EQ(st.translit_lib, nullptr);
        // RTLD_NOLOAD loads nothing and yields a handle only while the library is still resident,
        // so null shows that the last reference is gone.
        EXPECT_EQ(dlopen(FAKE_TRANSLIT_NOSYM_PATH, RTLD_LAZY | RTLD_NOLOAD), nullptr)
            << "close must release the library";
    }
}

} // namespace
