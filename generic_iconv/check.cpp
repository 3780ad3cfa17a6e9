/*
 * Reports failures of both check macros, then ends the process.
 */
#include "generic_iconv/check.h"

#include <stdio.h>
#include <stdlib.h>

namespace icv {

void check_failed(const char *cond, const char *file, int line)
{
    fprintf(stderr, "%s:%d: internal check failed: %s\n", file, line, cond);
    // Must not return: the header declares this [[noreturn]].
    abort();
}

} // namespace icv
