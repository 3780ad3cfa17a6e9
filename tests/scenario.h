// Scenarios of calls on one engine state: conversions, flushes, resets and flag changes,
// each with what the caller must see. Cases are rows of a table run by run().
#ifndef TESTS_SCENARIO_H
#define TESTS_SCENARIO_H

#include "generic_iconv/icv.h"
#include "tests/engine_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

namespace scenario_steps {

constexpr size_t ROOM = 256;

// UCS-4BE of ASCII text, and of code points.
inline std::string T(const char *text)
{
    return ucs4_text(text);
}
inline std::string U(std::initializer_list<uint32_t> cps)
{
    return ucs4(cps);
}

// One call of a scenario; set_flags is the control request that sets the flags.
struct step {
    enum kind_t { convert, flush, reset_no_output, set_flags } kind;
    std::string input; // convert
    size_t room;       // convert, flush; the new flags for set_flags
    std::string out;   // expected bytes written, as hex
    size_t result;     // expected result
    int err;           // expected errno when result is FAIL
    size_t in_left;    // expected *inbytesleft after a convert
};

inline step conv(std::string input, const char *out, size_t in_left = 0, size_t result = 0,
                 int err = 0)
{
    return {step::convert, std::move(input), ROOM, out, result, err, in_left};
}
inline step conv_room(std::string input, size_t room, const char *out, size_t in_left,
                      size_t result, int err)
{
    return {step::convert, std::move(input), room, out, result, err, in_left};
}
inline step flush(size_t room, const char *out, size_t result = 0, int err = 0)
{
    return {step::flush, "", room, out, result, err, 0};
}
inline step reset_no_output()
{
    return {step::reset_no_output, "", 0, "", 0, 0, 0};
}
inline step set_flags(uint32_t flags)
{
    return {step::set_flags, "", flags, "", 0, 0, 0};
}

} // namespace scenario_steps

struct scenario {
    const char *name;
    uint32_t flags;
    std::vector<scenario_steps::step> steps;
    // Composition, installed after the state is opened.
    const compose_entry *compose_tab = nullptr;
    uint32_t compose_tab_len = 0;
    int compose_on_output = 0;
    icv_inc_to_inc_fn inc_to_inc = nullptr;
};

inline void run(const scenario &s)
{
    using scenario_steps::step;
    SCOPED_TRACE(s.name);
    engine_state e(s.flags);
    e.st->compose_tab = s.compose_tab;
    e.st->compose_tab_len = s.compose_tab_len;
    e.st->compose_on_output = s.compose_on_output;
    e.st->inc_to_inc = s.inc_to_inc;
    for (size_t i = 0; i < s.steps.size(); ++i) {
        const step &p = s.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (p.kind == step::set_flags) {
            int flags = static_cast<int>(p.room);
            EXPECT_EQ(_icv_iconvctl(e.st, CTL_SET_BEHAVIOR, &flags), 0);
            continue;
        }
        if (p.kind == step::reset_no_output) {
            EXPECT_EQ(_generic_iconv(e.st, nullptr, nullptr, nullptr, nullptr), 0u);
            continue;
        }
        call_result c = p.kind == step::convert ? e.convert(p.input, p.room) : e.flush(p.room);
        EXPECT_EQ(hex(c.out), p.out);
        EXPECT_EQ(c.result, p.result);
        if (p.result == FAIL) {
            EXPECT_EQ(c.err, p.err);
        }
        if (p.kind == step::convert) {
            EXPECT_EQ(c.in_left, p.in_left);
        }
    }
}

} // namespace test

#endif
