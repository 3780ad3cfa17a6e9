// Control of the test transliteration library: what its next calls report.
#ifndef TESTS_FAKE_TRANSLIT_H
#define TESTS_FAKE_TRANSLIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Every later call returns result, writes values (up to 8) and reports count bytes.
typedef void (*fake_translit_set_fn)(int result, const uint32_t *values, uint32_t nvalues,
                                     uint32_t count);
// While leave is non-zero, later calls report success or failure without setting the count.
typedef void (*fake_translit_leave_count_fn)(int leave);
// Number of calls so far.
typedef unsigned (*fake_translit_calls_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
