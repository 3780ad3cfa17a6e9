// A conversion state of the engine with the UCS-4BE source and the BIG5 target, opened as
// the module's binding does, for tests that set members (flags, composition tables) and
// call the engine's entry points directly. Also: running one input cut into calls.
#ifndef TESTS_ENGINE_STATE_H
#define TESTS_ENGINE_STATE_H

#include "encodings/big5.h"
#include "encodings/ucs4be.h"
#include "generic_iconv/generic_iconv.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace test {

struct engine_state {
    iconv_state *st;

    explicit engine_state(uint32_t flags = 0)
    {
        st = static_cast<iconv_state *>(calloc(1, sizeof(iconv_state)));
        if (st == nullptr)
            std::abort();
        st->from_enc = &ucs4be_desc;
        st->to_enc = &big5_desc;
        if (_generic_iconv_open(st) != 1)
            std::abort();
        st->flags = flags;
    }
    ~engine_state()
    {
        _generic_iconv_close(st);
        free(st);
    }
    engine_state(const engine_state &) = delete;
    engine_state &operator=(const engine_state &) = delete;

    call_result convert(const std::string &input, size_t room = 256)
    {
        return test::convert(_generic_iconv, st, input, room);
    }
    call_result flush(size_t room = 256) { return test::flush(_generic_iconv, st, room); }
};

// A small deterministic generator (splitmix64), the same sequence everywhere.
struct prng {
    uint64_t s;
    explicit prng(uint64_t seed) : s(seed) {}
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform enough in [0, n) for the small n of the tests.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

// Converts input in calls that each get the bytes up to the next cut (input not consumed by
// a call that ended inside a character goes on with the next piece), with the output room
// chosen by room() for every call and a retry after E2BIG, then flushes with small room the
// same way. A call or flush that makes no progress gets one byte more room next time.
// Fails the test on any other error.
template <typename Room>
std::string convert_in_pieces(engine_state &e, const std::string &input,
                              const std::vector<size_t> &cuts, Room room)
{
    std::string out;
    std::string carry;
    size_t start = 0;
    size_t extra = 0;
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const size_t end = k < cuts.size() ? cuts[k] : input.size();
        std::string piece = carry + input.substr(start, end - start);
        start = end;
        carry.clear();
        while (!piece.empty()) {
            call_result c = e.convert(piece, room() + extra);
            out += c.out;
            const bool progress = !c.out.empty() || c.in_left < piece.size();
            piece = piece.substr(piece.size() - c.in_left);
            if (c.result != FAIL) {
                EXPECT_EQ(c.in_left, 0u);
                break;
            }
            if (c.err == EINVAL && k < cuts.size()) {
                carry = piece;
                break;
            }
            if (c.err != E2BIG) {
                ADD_FAILURE() << "errno " << c.err << " with " << piece.size() << " bytes left";
                return out;
            }
            extra = progress ? 0 : extra + 1;
        }
    }
    for (;;) {
        call_result c = e.flush(room() + extra);
        out += c.out;
        if (c.result != FAIL)
            break;
        if (c.err != E2BIG) {
            ADD_FAILURE() << "flush errno " << c.err;
            break;
        }
        extra = c.out.empty() ? extra + 1 : 0;
    }
    return out;
}

// Converts input in one call with ample room, then flushes.
inline std::string convert_whole(engine_state &e, const std::string &input)
{
    call_result c = e.convert(input, 64 * input.size() + 64);
    EXPECT_EQ(c.in_left, 0u);
    EXPECT_NE(c.result, FAIL) << "errno " << c.err;
    call_result f = e.flush(64);
    EXPECT_EQ(f.result, 0u);
    return c.out + f.out;
}

} // namespace test

#endif
