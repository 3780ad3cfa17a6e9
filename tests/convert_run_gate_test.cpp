// When the conversion loop hands the input to a state's convert_run: at the start of every
// character while no mode that must see characters one at a time is in effect, with the
// per-character path taking whatever it leaves. The shortcut here is a fake that takes a
// fixed number of characters and writes "#" for each.
#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "generic_iconv/generic_iconv.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using test::ucs4_text;

namespace {

int shortcut_calls;
size_t shortcut_takes; // characters the fake takes per call, at most

void fake_convert_run(iconv_state *, const char **inbuf, size_t *inbytesleft, char **outbuf,
                      size_t *outbytesleft)
{
    ++shortcut_calls;
    for (size_t n = 0; n < shortcut_takes && *inbytesleft >= 4 && *outbytesleft >= 1; ++n) {
        *inbuf += 4;
        *inbytesleft -= 4;
        *(*outbuf)++ = '#';
        --*outbytesleft;
    }
}

int same_inc(uint32_t *out, uint32_t inc)
{
    *out = inc;
    return 1;
}

const compose_entry XY[1] = {{{'X', 'Y', 0, 0}, 2, 0xFFFF0001}};

struct state {
    iconv_state *st;
    explicit state(const encoding_desc *from, const encoding_desc *to,
                   const std::function<void(iconv_state *)> &mode = {})
    {
        st = static_cast<iconv_state *>(calloc(1, sizeof(iconv_state)));
        st->from_enc = from;
        st->to_enc = to;
        if (mode)
            mode(st);
        EXPECT_EQ(_generic_iconv_open(st), 1);
        st->convert_run = fake_convert_run;
    }
    ~state()
    {
        _generic_iconv_close(st);
        free(st);
    }
};

test::call_result run(iconv_state *st, const std::string &in, size_t room, size_t takes)
{
    shortcut_calls = 0;
    shortcut_takes = takes;
    return test::convert(_generic_iconv, st, in, room);
}

TEST(ConvertRunGate, CalledAtEveryCharacterAndInterleavedWithThePerCharacterPath)
{
    state s(&ucs4be_desc, &big5_desc);
    test::call_result r = run(s.st, ucs4_text("ABCDE"), 16, 1);
    EXPECT_EQ(r.out, "#B#D#");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(shortcut_calls, 3);

    r = run(s.st, ucs4_text("ABC"), 16, 0); // takes nothing: every character goes on
    EXPECT_EQ(r.out, "ABC");
    EXPECT_EQ(shortcut_calls, 3);
}

TEST(ConvertRunGate, WhatTheShortcutUsesUpEndsTheCall)
{
    state s(&ucs4be_desc, &big5_desc);
    test::call_result r = run(s.st, ucs4_text("ABC"), 16, 10);
    EXPECT_EQ(r.out, "###");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(shortcut_calls, 1);

    r = run(s.st, ucs4_text("ABC"), 2, 10); // the room: input is left, so E2BIG
    EXPECT_EQ(r.out, "##");
    EXPECT_EQ(r.result, test::FAIL);
    EXPECT_EQ(r.err, E2BIG);
    EXPECT_EQ(r.in_left, 4u);
    EXPECT_EQ(shortcut_calls, 1);
}

TEST(ConvertRunGate, NotCalledWhileAModeSeesCharactersOneAtATime)
{
    struct row {
        const char *name;
        const encoding_desc *from, *to;
        std::function<void(iconv_state *)> mode;
        std::string in;
    };
    const std::string ab = ucs4_text("AB");
    const std::vector<row> rows = {
        {"restoring IL-- escapes", &ucs4be_desc, &big5_desc,
         [](iconv_state *st) { st->flags = BHV_UNHEX_ILLEGAL; }, ab},
        {"restoring NI-- escapes", &ucs4be_desc, &big5_desc,
         [](iconv_state *st) { st->flags = BHV_UNHEX_NON_ID; }, ab},
        {"composition on input", &ucs4be_desc, &big5_desc,
         [](iconv_state *st) {
             st->compose_tab = XY;
             st->compose_tab_len = 1;
         },
         ab},
        {"composition on output", &ucs4be_desc, &big5_desc,
         [](iconv_state *st) {
             st->compose_tab = XY;
             st->compose_tab_len = 1;
             st->compose_on_output = 1;
         },
         ab},
        {"direct converter", &ucs4be_desc, &big5_desc,
         [](iconv_state *st) { st->inc_to_inc = same_inc; }, ab},
        {"wide source", &big5_desc, &ucs4be_desc, [](iconv_state *st) { st->from_wchar = 1; },
         std::string("\x41\0\0\0\x42\0\0\0", 8)},
        {"wide target", &ucs4be_desc, &big5_desc, [](iconv_state *st) { st->to_wchar = 1; }, ab},
        {"one descriptor on both sides", &big5_desc, &big5_desc, {}, "AB"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        state s(r.from, r.to, r.mode);
        test::call_result c = run(s.st, r.in, 64, 10);
        EXPECT_EQ(shortcut_calls, 0);
        EXPECT_EQ(c.out.find('#'), std::string::npos);
    }
}

// Held escape characters are written at the next character, which takes the per-character
// path; the shortcut may take the one after.
TEST(ConvertRunGate, HeldEscapeCharactersKeepTheNextCharacterOnThePerCharacterPath)
{
    state s(&ucs4be_desc, &big5_desc, [](iconv_state *st) {
        st->hex_buf[0] = 'I';
        st->hex_buf_len = 1;
    });
    test::call_result r = run(s.st, ucs4_text("AB"), 16, 10);
    EXPECT_EQ(r.out, "IA#");
    EXPECT_EQ(shortcut_calls, 1);
}

// Saved raw bytes belong to the current character: it takes the per-character path, which
// clears them, and the shortcut may take the next one.
TEST(ConvertRunGate, SavedRawBytesKeepTheirCharacterOnThePerCharacterPath)
{
    state s(&ucs4be_desc, &big5_desc, [](iconv_state *st) { st->raw_len = 1; });
    test::call_result r = run(s.st, ucs4_text("AB"), 16, 10);
    EXPECT_EQ(r.out, "A#");
    EXPECT_EQ(shortcut_calls, 1);
    EXPECT_EQ(s.st->raw_len, 0u);
}

} // namespace
