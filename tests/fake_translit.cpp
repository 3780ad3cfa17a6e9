// A transliteration library for the tests: reports whatever the test set last, including
// counts the engine must refuse.
#include "tests/fake_translit.h"

#include <string.h>

#include <atomic>

namespace {
int g_result = 0;
uint32_t g_values[8];
uint32_t g_nvalues = 0;
uint32_t g_count = 0;
int g_leave_count = 0;
std::atomic<unsigned> g_calls{0}; // calls may come from many threads at once
} // namespace

extern "C" __attribute__((visibility("default"))) void
fake_translit_set(int result, const uint32_t *values, uint32_t nvalues, uint32_t count)
{
    g_result = result;
    g_nvalues = nvalues > 8 ? 8 : nvalues;
    if (g_nvalues != 0)
        memcpy(g_values, values, g_nvalues * sizeof(uint32_t));
    g_count = count;
}

extern "C" __attribute__((visibility("default"))) void fake_translit_leave_count(int leave)
{
    g_leave_count = leave;
}

extern "C" __attribute__((visibility("default"))) unsigned fake_translit_calls(void)
{
    return g_calls;
}

extern "C" __attribute__((visibility("default"))) int
transliterate(uint32_t *out, uint32_t *out_len, uint32_t *, uint32_t)
{
    ++g_calls;
    // Fill the whole area, so that a caller reading past the reported count sees junk.
    for (int i = 0; i < 8; ++i)
        out[i] = i < static_cast<int>(g_nvalues) ? g_values[i] : 0xE9;
    if (!g_leave_count)
        *out_len = g_count;
    return g_result;
}
