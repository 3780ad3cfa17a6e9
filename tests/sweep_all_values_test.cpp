// Sweeps of every 32-bit value. First the 2^32 four-byte input values through the built
// module, in calls of 2^20
// values, against a classification written here from the encoding's rules and the mapping
// table: illegal, byte-order mark, NUL, ASCII, table character or unrepresentable.
//
// No behaviour flags are set, so each class shows itself per value: an illegal value stops
// the call with EILSEQ exactly in front of it (the sweep then steps over it, as a caller
// would), a mark writes nothing, NUL writes 00, ASCII itself, a table character its two
// bytes and an unrepresentable value "?" with 4 added to the call's count. Ranges of values
// run on all cores, each thread with its own conversion handle.
//
// Then every 32-bit value as a dense wide character, through the locale's wide-to-bytes
// function and the BIG5 wide-character reader, with the way back for the values that have
// one.
#include "generic_iconv/icv.h"
#include "tests/module_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string MODULE_PATH = std::string(ICV_MODULE_DIR) + "/UCS-4BE%BIG5.so";
constexpr size_t FAIL = static_cast<size_t>(-1);
constexpr uint32_t CHUNK = 1u << 20; // values per call
constexpr uint32_t CHUNKS = static_cast<uint32_t>((uint64_t{1} << 32) / CHUNK);

constexpr uint32_t NO_CHAR = 0xFFFFFFFF;
constexpr uint32_t DENSE_LAST = 0x3AA5;

uint32_t dense(unsigned lead, unsigned trail)
{
    return 0x100 + (lead - 0xA1) * 157 + (trail <= 0x7E ? trail - 0x40 : 63 + trail - 0xA1);
}

bool illegal(uint32_t v)
{
    return v > 0x7FFFFFFF || (v >= 0xD800 && v <= 0xDFFF) || v == 0xFFFE || v == 0xFFFF;
}

// What one sweep range shows; any difference stops the sweep with a message.
struct range_sweep {
    range_sweep(test::module &mod, const std::vector<uint16_t> &codes, void *handle)
        : m(mod), code_of(codes), cd(handle)
    {
    }

    test::module &m;
    const std::vector<uint16_t> &code_of; // BIG5 code of each BMP value, 0 for none
    void *cd;
    std::vector<unsigned char> in = std::vector<unsigned char>(4 * size_t{CHUNK});
    std::vector<char> out = std::vector<char>(2 * size_t{CHUNK} + 16);
    std::string want;
    std::vector<uint32_t> want_stops;
    size_t want_count = 0;

    // The expected bytes, count and illegal values of the values base .. base + CHUNK - 1.
    void classify(uint32_t base)
    {
        want.clear();
        want_stops.clear();
        want_count = 0;
        for (uint32_t i = 0; i < CHUNK; ++i) {
            const uint32_t v = base + i;
            if (illegal(v)) {
                want_stops.push_back(v);
            } else if (v == 0xFEFF) {
                // a byte-order mark: nothing
            } else if (v < 0x80) {
                want.push_back(static_cast<char>(v)); // NUL included: the byte 00
            } else if (v <= 0xFFFF && code_of[v] != 0) {
                want.push_back(static_cast<char>(code_of[v] >> 8));
                want.push_back(static_cast<char>(code_of[v] & 0xFF));
            } else {
                want.push_back('?');
                want_count += 4;
            }
        }
    }

    // Converts the range, stepping over each illegal value; returns an error text or "".
    std::string run(uint32_t base)
    {
        for (uint32_t i = 0; i < CHUNK; ++i) {
            const uint32_t v = base + i;
            in[4 * i] = static_cast<unsigned char>(v >> 24);
            in[4 * i + 1] = static_cast<unsigned char>(v >> 16);
            in[4 * i + 2] = static_cast<unsigned char>(v >> 8);
            in[4 * i + 3] = static_cast<unsigned char>(v);
        }
        classify(base);
        const char *ip = reinterpret_cast<const char *>(in.data());
        size_t il = in.size();
        char *op = out.data();
        size_t ol = out.size();
        size_t count = 0;
        std::vector<uint32_t> stops;
        auto *st = static_cast<iconv_state *>(cd);
        while (il > 0) {
            const size_t r = m.iconv(cd, &ip, &il, &op, &ol);
            count += st->nonid_count;
            if (r == FAIL) {
                if (errno != EILSEQ || il < 4)
                    return "call failed with errno " + std::to_string(errno);
                stops.push_back(base + static_cast<uint32_t>(in.size() - il) / 4);
                ip += 4;
                il -= 4;
            } else if (r != st->nonid_count || il != 0) {
                return "inconsistent result";
            }
        }
        const size_t wrote = out.size() - ol;
        if (stops != want_stops)
            return "illegal values differ";
        if (wrote != want.size() || memcmp(out.data(), want.data(), wrote) != 0) {
            size_t k = 0;
            while (k < wrote && k < want.size() && out[k] == want[k])
                ++k;
            return "bytes differ at output offset " + std::to_string(k);
        }
        if (count != want_count)
            return "count " + std::to_string(count) + " instead of " + std::to_string(want_count);
        return "";
    }
};

TEST(SweepUcs4, EveryFourByteValue)
{
    test::module m;
    ASSERT_NO_FATAL_FAILURE(m.load(MODULE_PATH));
    auto *tab = reinterpret_cast<const code_pair *>(dlsym(m.lib, "unicode_big5_tab"));
    ASSERT_NE(tab, nullptr);
    std::vector<uint16_t> code_of(0x10000, 0);
    for (int i = 0; i < 13710; ++i) {
        ASSERT_LE(tab[i].key, 0xFFFFu);
        code_of[tab[i].key] = static_cast<uint16_t>(tab[i].value);
    }

    const auto started = std::chrono::steady_clock::now();
    std::atomic<uint32_t> next{0};
    std::atomic<bool> failed{false};
    std::string failure;
    std::mutex failure_lock;
    const unsigned n_threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n_threads; ++t)
        threads.emplace_back([&] {
            void *cd = m.open();
            if (cd == test::OPEN_FAILED) {
                failed = true;
                return;
            }
            range_sweep s(m, code_of, cd);
            for (uint32_t c; !failed && (c = next++) < CHUNKS;) {
                const std::string why = s.run(c * CHUNK);
                if (!why.empty()) {
                    std::lock_guard<std::mutex> g(failure_lock);
                    failure = "values from " + std::to_string(c * uint64_t{CHUNK}) + ": " + why;
                    failed = true;
                }
            }
            m.close(cd);
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_FALSE(failed) << failure;
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", std::to_string(secs));
    printf("swept 2^32 values on %u threads in %.1f s\n", n_threads, secs);
}

// Every 32-bit value as a wide character: to bytes, and through the BIG5 wide reader.
TEST(SweepWide, EveryWideValue)
{
    test::module m;
    ASSERT_NO_FATAL_FAILURE(m.load(MODULE_PATH));
    const auto *big5 = static_cast<const encoding_desc *>(dlsym(m.lib, "big5_desc"));
    ASSERT_NE(big5, nullptr);
    std::atomic<uint32_t> next{0};
    std::atomic<bool> failed{false};
    std::string failure;
    std::mutex lock;
    constexpr uint32_t SLICE = 1u << 24;
    auto fail = [&](uint32_t v, const char *why) {
        std::lock_guard<std::mutex> g(lock);
        failure = std::to_string(v) + ": " + why;
        failed = true;
    };
    auto worker = [&] {
        iconv_state st{};
        for (uint32_t s; !failed && (s = next++) < 256;) {
            for (uint32_t i = 0; i < SLICE; ++i) {
                const uint32_t v = s * SLICE + i;
                char mb[3] = {'\x5A', '\x5A', '\x5A'};
                const int r = m.wctomb(nullptr, mb, static_cast<wchar_t>(v));
                st.status = 0;
                uint32_t inc = NO_CHAR;
                unsigned char w[4];
                memcpy(w, &v, 4);
                const size_t n = big5->read_wchar(&st, w, 4, &inc);
                if (n != 4 || mb[2] != '\x5A')
                    return fail(v, "read length, or a third byte written");
                if (v < 0x80) {
                    if (r != 1 || mb[0] != static_cast<char>(v) || mb[1] != '\x5A' ||
                        st.status != 0 || inc != v)
                        return fail(v, "single byte");
                } else if (v >= 0x100 && v <= DENSE_LAST) {
                    const unsigned lead = 0xA1 + (v - 0x100) / 157;
                    const unsigned trail =
                        0x40 + (v - 0x100) % 157 + ((v - 0x100) % 157 < 63 ? 0 : 0x22);
                    if (r != 2 || static_cast<unsigned char>(mb[0]) != lead ||
                        static_cast<unsigned char>(mb[1]) != trail || dense(lead, trail) != v ||
                        st.status != 0 || inc != (lead << 8 | trail))
                        return fail(v, "pair");
                    wchar_t back = 0;
                    if (m.mbtowc(nullptr, &back, mb, 2) != 2 || static_cast<uint32_t>(back) != v)
                        return fail(v, "no way back");
                } else if (r != -1 || mb[0] != '\x5A' || mb[1] != '\x5A' || st.status != EILSEQ ||
                           inc != NO_CHAR) {
                    return fail(v, "outside the numbering");
                }
            }
        }
    };
    const unsigned n_threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n_threads; ++t)
        threads.emplace_back(worker);
    for (std::thread &t : threads)
        t.join();
    EXPECT_FALSE(failed) << failure;
}

} // namespace
