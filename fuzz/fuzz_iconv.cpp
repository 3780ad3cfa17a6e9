// The conversion entry points, driven as an application would: the fuzzer's bytes choose the
// behaviour flags (and how they are set), what the transliteration library answers, the
// input, how it is cut into calls and how much output room each call gets. The same input
// is also converted whole; both must write the same bytes, stop at the same places and end
// in the same way. Every call is checked for reads and writes outside its areas and for
// counts and pointers that disagree.
//
// Input is fed as an application feeds it: more after EINVAL, the same character again with
// fresh room after E2BIG, and the 4 bytes of an illegal character stepped over after EILSEQ.
// With an escape-restoration flag set the input is cut only at character boundaries (every
// 4 bytes), since a cut inside a character may end a candidate escape early.
#include "fuzz/fuzz_support.h"
#include "generic_iconv/icv.h"
#include "tests/fake_translit.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <dlfcn.h>
#include <errno.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

void *const OPEN_FAILED = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));
constexpr size_t FAILED = static_cast<size_t>(-1);
constexpr uint32_t UNHEX = BHV_UNHEX_ILLEGAL | BHV_UNHEX_NON_ID;
constexpr uint32_t DROP = BHV_DROP_ILLEGAL | BHV_DROP_NON_ID;

fake_translit_set_fn translit_set = nullptr;

struct setup {
    uint32_t flags;
    int how; // 0: open_attr; 1: open, then CTL_SET_BEHAVIOR; 2: drop and translit by requests
};

struct step {
    size_t piece; // bytes added to the input when the caller has used up what it gave
    size_t room;  // output room of the call
    bool reset;   // a reset without output buffer follows the call
};

// What an application sees of a whole conversion.
struct transcript {
    std::string conv;            // bytes written by the conversion calls
    std::string flushed;         // bytes written by the flush
    std::vector<size_t> skipped; // input positions of the illegal characters stepped over
    size_t consumed = 0;         // input consumed when the conversion ended
    int final_err = 0;           // 0, or EINVAL for an incomplete last character
    size_t nonid = 0;            // sum of nonid_count over the calls
    size_t e2big_calls = 0;
};

void check_requests(void *cd, uint32_t flags)
{
    int v = -7;
    FUZZ_CHECK(_icv_iconvctl(cd, CTL_GET_BEHAVIOR, &v) == 0 && static_cast<uint32_t>(v) == flags);
    FUZZ_CHECK(_icv_iconvctl(cd, CTL_GET_DROP, &v) == 0 && v == ((flags & DROP) != 0));
    FUZZ_CHECK(_icv_iconvctl(cd, CTL_GET_TRANSLIT, &v) == 0 &&
               v == ((flags & BHV_TRANSLIT_NON_ID) != 0));
    FUZZ_CHECK(_icv_iconvctl(cd, CTL_GET_TRIVIAL, &v) == 0 && v == 0);
    v = 12345;
    errno = 0;
    FUZZ_CHECK(_icv_iconvctl(cd, 8, &v) == -1 && errno == ENOTSUP && v == 12345);
}

void *open_with(const setup &s)
{
    void *cd = OPEN_FAILED;
    int v;
    switch (s.how) {
    case 1:
        cd = _icv_open();
        FUZZ_CHECK(cd != OPEN_FAILED);
        v = static_cast<int>(s.flags);
        FUZZ_CHECK(_icv_iconvctl(cd, CTL_SET_BEHAVIOR, &v) == 0);
        break;
    case 2:
        cd = _icv_open_attr(static_cast<int>(s.flags & ~(DROP | BHV_TRANSLIT_NON_ID)), nullptr);
        FUZZ_CHECK(cd != OPEN_FAILED);
        v = (s.flags & DROP) != 0;
        FUZZ_CHECK(_icv_iconvctl(cd, CTL_SET_DROP, &v) == 0);
        v = (s.flags & BHV_TRANSLIT_NON_ID) != 0 ? 3 : 0;
        FUZZ_CHECK(_icv_iconvctl(cd, CTL_SET_TRANSLIT, &v) == 0);
        break;
    default:
        cd = _icv_open_attr(static_cast<int>(s.flags), nullptr);
        FUZZ_CHECK(cd != OPEN_FAILED);
    }
    check_requests(cd, s.flags);
    return cd;
}

// Between calls the state holds at most an unfinished escape (5 characters) and an
// unfinished composition sequence (3), and no raw bytes.
void check_state_between_calls(const iconv_state *st)
{
    FUZZ_CHECK(st->hex_buf_len >= 0 && st->hex_buf_len <= 5);
    FUZZ_CHECK(st->compose_buf_len <= 3);
    FUZZ_CHECK(st->raw_len == 0);
}

// Room in which any one character fits, whatever it turns into.
size_t ample_room(size_t in_size)
{
    return 96 * (in_size / 4 + 1) + 256;
}

// Converts `in` with the calls that `plan` describes; an empty plan is one call with ample
// room. After the plan's steps run out, the rest goes in one call with ample room.
transcript run(const setup &s, const std::string &in, const std::vector<step> &plan)
{
    const bool restoring = (s.flags & UNHEX) != 0;
    void *cd = open_with(s);
    auto *st = static_cast<iconv_state *>(cd);
    transcript t;
    size_t pos = 0;
    size_t end = 0;
    size_t k = 0;
    int stalls = 0;

    auto next_step = [&]() -> step {
        if (k < plan.size())
            return plan[k++];
        return step{in.size(), ample_room(in.size()), false};
    };
    auto extend = [&](size_t piece) {
        if (restoring)
            piece = (piece + 3) / 4 * 4;
        end = std::min(in.size(), end + std::max<size_t>(piece, 1));
    };

    while (pos < in.size()) {
        const step cur = next_step();
        if (pos == end)
            extend(cur.piece);
        const size_t room = stalls >= 2 ? ample_room(in.size()) : cur.room;
        fuzz::guarded ib(in.data() + pos, end - pos);
        fuzz::guarded ob(room);
        const char *ip = ib.chars();
        size_t il = ib.size();
        char *op = ob.chars();
        size_t ol = room;
        errno = 0;
        const size_t r = _icv_iconv(cd, &ip, &il, &op, &ol);
        const int err = errno;

        // Pointers and counts agree, and stay within the areas.
        FUZZ_CHECK(il <= ib.size() && ip == ib.chars() + (ib.size() - il));
        FUZZ_CHECK(ol <= room && op == ob.chars() + (room - ol));
        ob.check();
        ib.check();
        const size_t used = ib.size() - il;
        const size_t wrote = room - ol;
        t.conv.append(ob.chars(), wrote);
        t.nonid += st->nonid_count;
        check_state_between_calls(st);
        pos += used;

        if (r != FAILED) {
            FUZZ_CHECK(st->status == 0 && r == st->nonid_count && err == 0);
            FUZZ_CHECK(il == 0); // a successful call uses all the input it was given
        } else {
            FUZZ_CHECK(st->status == err);
            if (err == E2BIG) {
                ++t.e2big_calls;
                FUZZ_CHECK(il > 0);
                stalls = (used == 0 && wrote == 0) ? stalls + 1 : 0;
            } else if (err == EINVAL) {
                FUZZ_CHECK(il < 4); // only a partial character is left
                if (end == in.size()) {
                    t.final_err = EINVAL;
                    break;
                }
                extend(cur.piece); // the caller feeds more
            } else {
                FUZZ_CHECK(err == EILSEQ);
                FUZZ_CHECK(il >= 4);
                t.skipped.push_back(pos);
                pos += 4; // the caller steps over the illegal character
            }
        }
        if (cur.reset) {
            FUZZ_CHECK(_icv_iconv(cd, nullptr, nullptr, nullptr, nullptr) == 0);
            check_state_between_calls(st);
        }
    }
    t.consumed = pos;

    // The flush, with the plan's rooms, retried after E2BIG.
    stalls = 0;
    for (;;) {
        const size_t room = stalls >= 2 ? ample_room(0) : next_step().room;
        fuzz::guarded ob(room);
        char *op = ob.chars();
        size_t ol = room;
        errno = 0;
        const size_t r = _icv_iconv(cd, nullptr, nullptr, &op, &ol);
        FUZZ_CHECK(ol <= room && op == ob.chars() + (room - ol));
        ob.check();
        t.flushed.append(ob.chars(), room - ol);
        if (r == 0) {
            FUZZ_CHECK(st->status == 0 && st->hex_buf_len == 0 && st->compose_buf_len == 0);
            break;
        }
        FUZZ_CHECK(r == FAILED && errno == E2BIG);
        stalls = room == ol ? stalls + 1 : 0;
    }
    _icv_close(cd);
    return t;
}

// Values a transliteration may return: ones BIG5 has, ones it lacks, NUL and non-characters.
constexpr uint32_t TRANSLIT_VALUES[] = {0x41, 0x4E00, 0x3000, 0xE9,     0x00,      0x7F,
                                        0x80, 0xD800, 0xFFFF, 0x10FFFF, 0xFFFFFFFF};

void choose_translit(FuzzedDataProvider &fdp)
{
    const int result = fdp.ConsumeIntegralInRange<int>(-2, 2);
    const uint32_t n = fdp.ConsumeIntegralInRange<uint32_t>(0, 8);
    uint32_t values[8];
    for (uint32_t i = 0; i < n; ++i)
        values[i] = fdp.ConsumeBool()
                        ? TRANSLIT_VALUES[fdp.ConsumeIntegralInRange<size_t>(
                              0, sizeof(TRANSLIT_VALUES) / sizeof(TRANSLIT_VALUES[0]) - 1)]
                        : fdp.ConsumeIntegral<uint32_t>();
    uint32_t count;
    switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
    case 1:
        count = fdp.ConsumeIntegralInRange<uint32_t>(0, 40); // also past the area, or not whole
        break;
    case 2:
        count = fdp.ConsumeIntegral<uint32_t>();
        break;
    default:
        count = 4 * n;
    }
    translit_set(result, values, n, count);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    void *lib = fuzz::hold_translit();
    translit_set = reinterpret_cast<fake_translit_set_fn>(dlsym(lib, "fake_translit_set"));
    FUZZ_CHECK(translit_set != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    setup s;
    s.flags = fdp.ConsumeIntegral<uint16_t>();
    if (fdp.ConsumeBool())
        s.flags |= fdp.ConsumeIntegral<uint32_t>() & 0xFFFF0000u; // bits no behaviour uses
    s.how = fdp.ConsumeIntegralInRange<int>(0, 2);
    if (s.how == 2 && (s.flags & DROP) != 0 && (s.flags & DROP) != DROP)
        s.how = 0; // the drop request sets or clears both bits together
    choose_translit(fdp);

    std::vector<step> plan(fdp.ConsumeIntegralInRange<size_t>(0, 24));
    for (step &p : plan) {
        p.piece = fdp.ConsumeIntegralInRange<size_t>(1, 80);
        const uint8_t room = fdp.ConsumeIntegral<uint8_t>();
        p.room = room < 224 ? room % 40 : 4096;
        p.reset = fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
    }
    const std::string in = fdp.ConsumeRemainingBytesAsString();

    const transcript whole = run(s, in, {});
    const transcript cut = run(s, in, plan);

    FUZZ_CHECK(whole.e2big_calls == 0);
    FUZZ_CHECK(cut.conv + cut.flushed == whole.conv + whole.flushed);
    FUZZ_CHECK(cut.conv == whole.conv);
    FUZZ_CHECK(cut.skipped == whole.skipped);
    FUZZ_CHECK(cut.consumed == whole.consumed);
    FUZZ_CHECK(cut.final_err == whole.final_err);
    // A call that fails with E2BIG has counted the character it could not write; that
    // character is counted again when it is written.
    FUZZ_CHECK(cut.nonid >= whole.nonid && (cut.nonid - whole.nonid) % 4 == 0 &&
               cut.nonid - whole.nonid <= 4 * cut.e2big_calls);
    if (cut.e2big_calls == 0)
        FUZZ_CHECK(cut.nonid == whole.nonid);
    return 0;
}
