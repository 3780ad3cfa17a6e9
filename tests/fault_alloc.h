// Control of the allocation wrapper in the fault-injection build of the module; tests
// resolve these with dlsym.
#ifndef TESTS_FAULT_ALLOC_H
#define TESTS_FAULT_ALLOC_H

#define FAULT_ALLOC_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// The index-th module allocation from now (0: the next) fails with ENOMEM; -1: none fails.
typedef void (*fault_alloc_fail_at_fn)(long index);
// Module allocations asked for since the last fault_alloc_fail_at.
typedef long (*fault_alloc_count_fn)(void);
// Module blocks allocated and not yet freed.
typedef long (*fault_alloc_live_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
