// Allocation failure on demand, for a test build of the module linked with
// -Wl,--wrap=calloc,--wrap=malloc,--wrap=free: the module's own allocations come here and
// are counted, and the one a test chooses fails as an exhausted heap would. Allocations
// made by the C library for the module (inside dlopen) are not affected.
#include "tests/fault_alloc.h"

#include <errno.h>
#include <stdlib.h>

extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__real_malloc(size_t size);
extern "C" void __real_free(void *p);

namespace {
long g_fail_at = -1; // index, counted from the last fault_alloc_fail_at, of the one to fail
long g_count = 0;    // allocations asked for since then
long g_live = 0;     // blocks allocated and not yet freed

bool fail_this_one()
{
    return g_count++ == g_fail_at;
}
} // namespace

extern "C" {

FAULT_ALLOC_EXPORT void fault_alloc_fail_at(long index)
{
    g_fail_at = index;
    g_count = 0;
}

FAULT_ALLOC_EXPORT long fault_alloc_count(void)
{
    return g_count;
}

FAULT_ALLOC_EXPORT long fault_alloc_live(void)
{
    return g_live;
}

void *__wrap_calloc(size_t n, size_t size)
{
    if (fail_this_one()) {
        errno = ENOMEM;
        return nullptr;
    }
    void *p = __real_calloc(n, size);
    g_live += p != nullptr;
    return p;
}

void *__wrap_malloc(size_t size)
{
    if (fail_this_one()) {
        errno = ENOMEM;
        return nullptr;
    }
    void *p = __real_malloc(size);
    g_live += p != nullptr;
    return p;
}

void __wrap_free(void *p)
{
    g_live -= p != nullptr;
    __real_free(p);
}

} // extern "C"
