// The one-shot string conversion with fuzzer-chosen flags (all 32 bits), input and output
// room. Its result is compared with what a conversion handle gives for the same input once
// the one-shot rules are applied by hand: only the two low flag bits count, a NUL character
// ends the string (or, with BHV_SKIP_NUL, is dropped), and an incomplete last character is
// illegal input.
#include "fuzz/fuzz_support.h"
#include "generic_iconv/icv.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <errno.h>

#include <string>
#include <vector>

namespace {

void *const OPEN_FAILED = reinterpret_cast<void *>(~static_cast<uintptr_t>(0));
constexpr size_t FAILED = static_cast<size_t>(-1);

struct outcome {
    size_t result;
    int err;
    std::string out;
    size_t inlen; // input bytes not consumed
};

outcome iconvstr(const std::string &in, int flags, size_t room)
{
    fuzz::guarded ib(in.data(), in.size());
    fuzz::guarded ob(room);
    size_t inlen = in.size();
    size_t outlen = room;
    errno = 0;
    const size_t r = _icv_iconvstr(ib.chars(), &inlen, ob.chars(), &outlen, flags);
    const int err = errno;
    FUZZ_CHECK(inlen <= in.size() && outlen <= room);
    FUZZ_CHECK(fuzz::as_string(ib.data(), in.size()) == in); // the input is only read
    ob.check();
    ib.check();
    if (r == FAILED)
        FUZZ_CHECK(err == E2BIG || err == EILSEQ || err == EINVAL);
    else
        FUZZ_CHECK(err == 0);
    return {r, err, std::string(ob.chars(), room - outlen), inlen};
}

uint32_t be32(const std::string &s, size_t i)
{
    return (uint32_t{static_cast<unsigned char>(s[i])} << 24) |
           (uint32_t{static_cast<unsigned char>(s[i + 1])} << 16) |
           (uint32_t{static_cast<unsigned char>(s[i + 2])} << 8) |
           static_cast<unsigned char>(s[i + 3]);
}

// The one-shot rules applied by hand around a conversion handle.
outcome expected(const std::string &in, int flags)
{
    const int f = flags & (BHV_SKIP_NUL | BHV_SUBST_ILLEGAL);
    std::string chars;          // the characters the handle converts
    std::vector<size_t> origin; // where each of them starts in `in`
    size_t end = in.size() / 4 * 4;
    bool nul = false;
    for (size_t i = 0; i < end; i += 4) {
        if (be32(in, i) == 0) {
            if (f & BHV_SKIP_NUL)
                continue;
            nul = true;
            end = i;
            break;
        }
        chars.append(in, i, 4);
        origin.push_back(i);
    }

    void *cd = _icv_open_attr(f, nullptr);
    FUZZ_CHECK(cd != OPEN_FAILED);
    std::string out(chars.size() + 8, '\0');
    const char *ip = chars.data();
    size_t il = chars.size();
    char *op = out.data();
    size_t ol = out.size();
    const size_t r = _icv_iconv(cd, &ip, &il, &op, &ol);
    const int err = errno;
    _icv_close(cd);
    out.resize(out.size() - ol);

    if (r == FAILED) {
        FUZZ_CHECK(err == EILSEQ);
        return {FAILED, EILSEQ, out, in.size() - origin[origin.size() - il / 4]};
    }
    if (nul)
        return {r, 0, out, in.size() - end};
    if (in.size() % 4 != 0) {
        if (f & BHV_SUBST_ILLEGAL)
            return {r, 0, out + "?", 0};
        return {FAILED, EINVAL, out, in.size() % 4};
    }
    return {r, 0, out, 0};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    (void)fuzz::hold_translit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    int flags = fdp.ConsumeIntegral<int>();
    if (fdp.ConsumeBool())
        flags &= 0x7F03; // mostly the bits that mean something somewhere
    const size_t room_choice = fdp.ConsumeIntegral<uint16_t>();
    const std::string in = fdp.ConsumeRemainingBytesAsString();

    const outcome want = expected(in, flags);
    const size_t room = room_choice % (want.out.size() + 3);
    const outcome got = iconvstr(in, flags, room);

    if (got.result == want.result && got.err == want.err) {
        FUZZ_CHECK(got.out == want.out && got.inlen == want.inlen);
        return 0;
    }
    // Otherwise the output area ran out: what was written is the start of the whole
    // result, up to a character that needed more room than was left (at most 2 bytes).
    FUZZ_CHECK(got.result == FAILED && got.err == E2BIG);
    FUZZ_CHECK(got.out.size() <= room && room - got.out.size() <= 1);
    FUZZ_CHECK(want.out.compare(0, got.out.size(), got.out) == 0);
    FUZZ_CHECK(got.inlen >= want.inlen);
    return 0;
}
