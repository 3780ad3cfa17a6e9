// Many threads convert at once, each through handles of its own and through the one-shot
// string conversion, with the transliteration library loaded and unloaded by every open
// and close; every result must equal that of the same conversion done alone. Built with the
// tsan preset this is the test that shows the module shares nothing mutable between
// conversions.
#include "generic_iconv/icv.h"
#include "tests/fake_translit.h"
#include "tests/module_loader.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t FAIL = static_cast<size_t>(-1);

// One conversion: the input, the flags, and what it gives.
struct job {
    std::string in;
    int flags;
    std::string out; // conversion calls and flush, illegal characters stepped over
    std::string str; // _icv_iconvstr with ample room
    size_t str_result;
    int str_err;
    size_t str_inlen;
};

// UCS-4BE text mixing every kind of character, and sometimes a partial last one.
std::string make_text(std::mt19937 &rng)
{
    static const uint32_t pool[] = {0x41, 0x7A,   0x20,    0x4E00, 0x3000, 0xA7,       0xFF64,
                                    0xE9, 0x20AC, 0x1F600, 0xD800, 0xFFFF, 0x80000000, 0xFEFF,
                                    0,    0x49,   0x4C,    0x2D,   0x34,   0x31};
    std::string s;
    const size_t n = rng() % 64;
    for (size_t i = 0; i < n; ++i)
        s += test::ucs4({pool[rng() % (sizeof(pool) / sizeof(pool[0]))]});
    if (rng() % 4 == 0)
        s += std::string(rng() % 3 + 1, '\0');
    return s;
}

class Threads : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m.load(std::string(ICV_TEST_MODULE_DIR) + "/UCS-4BE%BIG5.so"));
        lib = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto set = reinterpret_cast<fake_translit_set_fn>(dlsym(lib, "fake_translit_set"));
        ASSERT_NE(set, nullptr);
        const uint32_t values[] = {0x41, 0x4E00};
        set(1, values, 2, 8);
    }
    void TearDown() override
    {
        if (lib != nullptr)
            dlclose(lib);
    }

    // Converts in pieces of at most `piece` bytes with `room` bytes of output per call,
    // retrying after E2BIG, feeding more after EINVAL and stepping over illegal characters.
    std::string convert(void *cd, const std::string &in, size_t piece, size_t room)
    {
        std::string out;
        size_t pos = 0;
        size_t end = std::min(in.size(), piece);
        std::vector<char> buf(room);
        int stalls = 0;
        while (pos < in.size()) {
            const char *ip = in.data() + pos;
            size_t il = end - pos;
            const size_t use_room = stalls > 1 ? 256 : room;
            buf.resize(use_room);
            char *op = buf.data();
            size_t ol = use_room;
            const size_t r = m.iconv(cd, &ip, &il, &op, &ol);
            const int err = errno;
            out.append(buf.data(), use_room - ol);
            const size_t used = (end - pos) - il;
            pos += used;
            stalls = (r == FAIL && err == E2BIG && used == 0 && ol == use_room) ? stalls + 1 : 0;
            if (r != FAIL || err == EINVAL) {
                if (end == in.size())
                    break;
                end = std::min(in.size(), end + piece);
            } else if (err == EILSEQ) {
                pos += 4;
            } else if (err != E2BIG) {
                ADD_FAILURE() << "errno " << err;
                break;
            }
            if (pos > end)
                end = std::min(in.size(), pos + piece);
        }
        for (;;) {
            std::vector<char> fb(16);
            char *op = fb.data();
            size_t ol = fb.size();
            const size_t r = m.iconv(cd, nullptr, nullptr, &op, &ol);
            out.append(fb.data(), fb.size() - ol);
            if (r == 0)
                break;
        }
        return out;
    }

    void run_alone(job &j)
    {
        void *cd = m.open_attr(j.flags, nullptr);
        ASSERT_NE(cd, test::OPEN_FAILED);
        j.out = convert(cd, j.in, j.in.size() + 1, 96 * j.in.size() + 256);
        m.close(cd);
        iconvstr(j.in, j.flags, &j.str, &j.str_result, &j.str_err, &j.str_inlen);
    }

    void iconvstr(const std::string &in, int flags, std::string *out, size_t *result, int *err,
                  size_t *inlen)
    {
        std::vector<char> buf(2 * in.size() + 8);
        size_t il = in.size();
        size_t ol = buf.size();
        errno = 0;
        *result = m.iconvstr(in.data(), &il, buf.data(), &ol, flags);
        *err = errno;
        *inlen = il;
        out->assign(buf.data(), buf.size() - ol);
    }

    test::module m;
    void *lib = nullptr;
};

TEST_F(Threads, ConcurrentConversionsEqualThoseDoneAlone)
{
    const int flag_sets[] = {
        0,
        BHV_SUBST_ILLEGAL,
        BHV_DROP_ILLEGAL | BHV_DROP_NON_ID,
        BHV_HEX_ILLEGAL | BHV_HEX_NON_ID,
        BHV_TRANSLIT_NON_ID | BHV_SUBST_ILLEGAL,
        BHV_TRANSLIT_NON_ID | BHV_UNHEX_ILLEGAL,
        BHV_SKIP_NUL | BHV_SUBST_ILLEGAL,
    };
    std::mt19937 rng(20261220);
    std::vector<job> jobs;
    for (int i = 0; i < 64; ++i)
        for (int f : flag_sets)
            jobs.push_back(job{make_text(rng), f, {}, {}, 0, 0, 0});
    for (job &j : jobs)
        ASSERT_NO_FATAL_FAILURE(run_alone(j));

    const unsigned n_threads = 8;
    const int rounds = 10;
    std::barrier start(n_threads);
    std::vector<std::string> mismatches(n_threads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n_threads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 r(t);
            // A handle kept for the whole thread, flushed between conversions, beside
            // handles opened for one conversion.
            void *kept = m.open_attr(0, nullptr);
            start.arrive_and_wait();
            for (int round = 0; round < rounds; ++round) {
                for (size_t k = 0; k < jobs.size(); ++k) {
                    const job &j = jobs[(k + t * 37) % jobs.size()];
                    const size_t piece = r() % 24 + 1;
                    const size_t room = r() % 8 + 1;
                    std::string got;
                    if (r() % 2 == 0) {
                        void *cd = m.open_attr(j.flags, nullptr);
                        got = convert(cd, j.in, piece, room);
                        m.close(cd);
                    } else {
                        int f = j.flags;
                        m.iconvctl(kept, CTL_SET_BEHAVIOR, &f);
                        got = convert(kept, j.in, piece, room);
                    }
                    std::string s;
                    size_t sr, sil;
                    int se;
                    iconvstr(j.in, j.flags, &s, &sr, &se, &sil);
                    if (got != j.out || s != j.str || sr != j.str_result || se != j.str_err ||
                        sil != j.str_inlen)
                        mismatches[t] += "job " + std::to_string(k) + "; ";
                }
            }
            m.close(kept);
        });
    for (std::thread &th : threads)
        th.join();
    for (unsigned t = 0; t < n_threads; ++t)
        EXPECT_EQ(mismatches[t], "") << "thread " << t;

    // Every handle closed: with the test's own reference dropped, the library is unloaded.
    dlclose(lib);
    lib = nullptr;
    void *still = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still != nullptr)
        dlclose(still);
}

} // namespace
