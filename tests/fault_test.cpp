// Fault injection into the built module: every allocation it makes failing in turn, a
// transliteration library that answers oddly within what its interface allows, and a
// million opens and closes that must leave memory and the library's loading as they were.
// The module here is a test build whose calloc, malloc and free are counted and can be
// made to fail (fault_alloc.cpp), loading the test transliteration library.
#include "generic_iconv/icv.h"
#include "tests/fake_translit.h"
#include "tests/fault_alloc.h"
#include "tests/module_loader.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

using test::bytes;
using test::FAIL;
using test::hex;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true; // the sanitizers keep freed memory for a while
#else
constexpr bool SANITIZED = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr int CYCLES = 10000; // each dlopen costs ThreadSanitizer a scan of the memory map
#else
constexpr int CYCLES = 1000000;
#endif

class Fault : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(translit_loaded()) << "the library must not be loaded before the test";
        ASSERT_NO_FATAL_FAILURE(m.load(std::string(ICV_FAULT_MODULE_DIR) + "/UCS-4BE%BIG5.so"));
        ASSERT_NO_FATAL_FAILURE(m.sym(fail_at, "fault_alloc_fail_at"));
        ASSERT_NO_FATAL_FAILURE(m.sym(count, "fault_alloc_count"));
        ASSERT_NO_FATAL_FAILURE(m.sym(live, "fault_alloc_live"));
    }
    void TearDown() override
    {
        if (fail_at != nullptr)
            fail_at(-1);
    }

    // Whether the transliteration library is loaded, without loading it or keeping it.
    static bool translit_loaded()
    {
        void *h = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (h != nullptr)
            dlclose(h);
        return h != nullptr;
    }

    test::module m;
    fault_alloc_fail_at_fn fail_at = nullptr;
    fault_alloc_count_fn count = nullptr;
    fault_alloc_live_fn live = nullptr;
};

// Each allocation of an open fails in turn: the open reports ENOMEM with the all-ones
// handle and leaves nothing allocated and the library unloaded. The first that does not
// fail is the open that succeeds.
TEST_F(Fault, OpenFailsCleanlyAtEveryAllocation)
{
    for (int attr = 0; attr < 2; ++attr) {
        long failing = 0;
        for (;; ++failing) {
            SCOPED_TRACE(testing::Message() << "allocation " << failing << ", attr " << attr);
            fail_at(failing);
            errno = 0;
            void *cd = attr ? m.open_attr(BHV_TRANSLIT_NON_ID, nullptr) : m.open();
            if (count() <= failing) { // no allocation failed: the open went through
                ASSERT_NE(cd, test::OPEN_FAILED);
                m.close(cd);
                break;
            }
            EXPECT_EQ(cd, test::OPEN_FAILED);
            EXPECT_EQ(errno, ENOMEM);
            EXPECT_EQ(live(), 0);
            EXPECT_FALSE(translit_loaded());
        }
        // The state, then the private block of the UCS-4 reader.
        EXPECT_EQ(failing, 2);
        EXPECT_EQ(live(), 0);
    }
}

// The one-shot conversion reports the failed open and touches neither counts nor output.
TEST_F(Fault, IconvstrReportsAFailedOpen)
{
    const std::string in = bytes("00 00 00 41 00 00 4E 00");
    for (long failing : {0L, 1L}) {
        SCOPED_TRACE(failing);
        fail_at(failing);
        char out[8] = {'\x5A', '\x5A', '\x5A', '\x5A', '\x5A', '\x5A', '\x5A', '\x5A'};
        size_t inlen = in.size();
        size_t outlen = sizeof out;
        errno = 0;
        EXPECT_EQ(m.iconvstr(in.data(), &inlen, out, &outlen, 0), FAIL);
        EXPECT_EQ(errno, ENOMEM);
        EXPECT_EQ(inlen, in.size());
        EXPECT_EQ(outlen, sizeof out);
        EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '\x5A'));
        EXPECT_EQ(live(), 0);
    }
}

// Once open, nothing is allocated: every behaviour, the flush and the control requests run
// with every allocation set to fail.
TEST_F(Fault, NothingIsAllocatedWhileConverting)
{
    void *lib = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    auto set = reinterpret_cast<fake_translit_set_fn>(dlsym(lib, "fake_translit_set"));
    const uint32_t values[] = {0x41, 0x4E00};
    set(1, values, 2, 8);
    const std::string in = bytes("00 00 00 41 00 00 4E 00 00 00 00 E9 00 00 D8 00 00 00 FE FF"
                                 "80 00 00 00 00 00 00 00 00 00 00 49 00 00 00 4C 00 00 00 2D");
    const int flag_sets[] = {0, BHV_SUBST_ILLEGAL, BHV_DROP_ILLEGAL | BHV_DROP_NON_ID,
                             BHV_HEX_ILLEGAL | BHV_HEX_NON_ID,
                             BHV_TRANSLIT_NON_ID | BHV_HEX_ILLEGAL | BHV_UNHEX_ILLEGAL};
    for (int flags : flag_sets) {
        SCOPED_TRACE(flags);
        void *cd = m.open_attr(flags, nullptr);
        ASSERT_NE(cd, test::OPEN_FAILED);
        fail_at(0);
        for (size_t room : {size_t{1}, size_t{7}, size_t{4096}}) {
            (void)test::convert(m.iconv, cd, in, room);
            (void)test::convert(m.iconv, cd, in.substr(0, 6), room);
            (void)test::flush(m.iconv, cd, room);
        }
        int v = 0;
        EXPECT_EQ(m.iconvctl(cd, CTL_GET_BEHAVIOR, &v), 0);
        EXPECT_EQ(m.iconvctl(cd, CTL_SET_DROP, &v), 0);
        EXPECT_EQ(count(), 0) << "allocations while converting";
        fail_at(-1);
        m.close(cd);
    }
    EXPECT_EQ(live(), 0);
    dlclose(lib);
}

// Answers the transliteration library may give within its interface, beyond those of the
// module tests: a full area, a value the target lacks in the last place, a negative result
// (any non-zero result means success), a count that covers values the library did not mean.
TEST_F(Fault, OddButAllowedTransliterations)
{
    void *lib = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    auto set = reinterpret_cast<fake_translit_set_fn>(dlsym(lib, "fake_translit_set"));
    struct translit_case {
        const char *name;
        int result;
        std::vector<uint32_t> values;
        uint32_t count;
        std::string out;
    };
    const std::string a440 = bytes("A4 40");
    const translit_case cases[] = {
        {"eight two-byte values", 1, std::vector<uint32_t>(8, 0x4E00), 32,
         [&] {
             std::string s;
             for (int i = 0; i < 8; ++i)
                 s += a440;
             return s;
         }()},
        {"last of eight lacking", 1, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0xE9}, 32, "?"},
        {"negative result", -1, {0x41}, 4, "A"},
        {"count past the values given", 1, {0x41}, 8, "?"}, // the rest of the area is U+00E9
        {"NUL", 1, {0}, 4, std::string(1, '\0')},
        {"surrogate", 1, {0xD800}, 4, "?"},
        {"beyond UCS-4", 1, {0xFFFFFFFF}, 4, "?"},
        {"largest whole count", 1, {0x41}, 0xFFFFFFFC, "?"},
    };
    for (const translit_case &c : cases) {
        SCOPED_TRACE(c.name);
        set(c.result, c.values.data(), static_cast<uint32_t>(c.values.size()), c.count);
        void *cd = m.open_attr(BHV_TRANSLIT_NON_ID, nullptr);
        ASSERT_NE(cd, test::OPEN_FAILED);
        const test::call_result r = test::convert(m.iconv, cd, bytes("00 00 00 E9"), 64);
        EXPECT_EQ(r.result, 4u);
        EXPECT_EQ(hex(r.out), hex(c.out));
        // One byte short of the transliteration: nothing written, nothing consumed; with
        // the room it needs, written once.
        const test::call_result tight =
            test::convert(m.iconv, cd, bytes("00 00 00 E9"), c.out.size() - 1);
        if (c.out.size() > 1) {
            EXPECT_EQ(tight.result, FAIL);
            EXPECT_EQ(tight.err, E2BIG);
            EXPECT_EQ(tight.out, "");
            EXPECT_EQ(tight.in_left, 4u);
        }
        EXPECT_EQ(hex(test::convert(m.iconv, cd, bytes("00 00 00 E9"), c.out.size()).out),
                  hex(c.out));
        m.close(cd);
    }
    dlclose(lib);
}

long resident_kib()
{
    FILE *f = fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (f != nullptr) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * 4;
}

// A million opens and closes with the library present leave the module's allocations where
// they were, the heap in use and the resident size within what the C library caches, and the
// library unloaded once the test lets go of it. The test holds the library meanwhile, so that each
// open only adds a reference (loading it a million times would take minutes); a reference left
// behind by any cycle would keep it loaded at the end. A thousand cycles without the hold load and
// unload it for real.
TEST_F(Fault, AMillionOpensAndClosesLeaveNothingBehind)
{
    for (int i = 0; i < 1000; ++i)
        m.close(m.open_attr(BHV_TRANSLIT_NON_ID, nullptr));
    EXPECT_FALSE(translit_loaded());

    void *hold = dlopen(FAKE_TRANSLIT_PATH, RTLD_NOW);
    ASSERT_NE(hold, nullptr);
    // The C library's own caches settle first.
    for (int i = 0; i < CYCLES / 10; ++i)
        m.close(m.open());
    const size_t heap_before = mallinfo2().uordblks;
    const long rss_before = resident_kib();
    long failed_opens = 0;
    for (int i = 0; i < CYCLES; ++i) {
        void *cd = (i & 1) ? m.open() : m.open_attr(BHV_TRANSLIT_NON_ID, nullptr);
        failed_opens += cd == test::OPEN_FAILED;
        m.close(cd);
    }
    const size_t heap_after = mallinfo2().uordblks;
    const long rss_after = resident_kib();
    EXPECT_EQ(failed_opens, 0);
    EXPECT_EQ(live(), 0);
    // Exact for the module's own blocks (live() above); the heap as a whole may move by what
    // the C library caches, far below the megabyte a byte lost per cycle would make.
    EXPECT_LT(static_cast<long>(heap_after) - static_cast<long>(heap_before), 16 * 1024);
    if (!SANITIZED) {
        EXPECT_LT(rss_after - rss_before, 512) << "resident KiB grew";
    }
    dlclose(hold);
    EXPECT_FALSE(translit_loaded());
}

} // namespace
