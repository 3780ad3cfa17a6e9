// Listing the pairs whose modules are installed in a module directory.
#include "internal.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

using file_name = char[icvfw::MODULE_FILE_SIZE];

// Each array element is the name's own characters, not a pointer to them, so the element address
// is the string; strcmp gives byte order.
int by_name(const void *a, const void *b)
{
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

} // namespace

extern "C" ICVFW_API int icvfw_list(const char *module_dir, icvfw_pair_fn fn, void *ctx,
                                    icvfw_error *error)
{
    if (fn == nullptr) {
        icvfw::set_error(error, ICVFW_BAD_DIR, EINVAL, "no function to call for each pair");
        return -1;
    }
    const char *dir = module_dir != nullptr ? module_dir : icvfw_default_module_dir();
    DIR *d = opendir(dir);
    if (d == nullptr) {
        const int e = errno;
        icvfw::set_error(error, ICVFW_BAD_DIR, e, "cannot read the module directory %s: %s", dir,
                         strerror(e));
        return -1;
    }
    file_name *names = nullptr;
    size_t count = 0, room = 0;
    while (const dirent *ent = readdir(d)) {
        char from[icvfw::CANON_SIZE], to[icvfw::CANON_SIZE];
        // Skips directory entries that are not module names, "." and ".." included.
        if (!icvfw::split_module_file(ent->d_name, from, to))
            continue;
        if (count == room) {
            // Capacity goes 16, 32, 64 and so on, so 20 names take two allocations.
            const size_t grown = room == 0 ? 16 : 2 * room;
            auto *more = static_cast<file_name *>(realloc(names, grown * sizeof(file_name)));
            if (more == nullptr) {
                // A failed realloc leaves the old block allocated, so names still has to be freed
                // here.
                closedir(d);
                free(names);
                icvfw::set_error(error, ICVFW_NO_MEMORY, ENOMEM, "out of memory");
                return -1;
            }
            names = more;
            room = grown;
        }
        // The name fits because it passed the split: two names of at most 63 bytes, "%", ".so" and
        // the NUL make 131, the element size.
        memcpy(names[count++], ent->d_name, strlen(ent->d_name) + 1);
    }
    // Reading ends before the first callback, so fn never runs with this directory stream open.
    closedir(d);
    // With no modules names is still null, and qsort is not called on it.
    if (count != 0)
        qsort(names, count, sizeof(file_name), by_name);

    int result = 0;
    for (size_t i = 0; i < count && result == 0; ++i) {
        char from[icvfw::CANON_SIZE], to[icvfw::CANON_SIZE];
        (void)icvfw::split_module_file(names[i], from, to);
        result = fn(from, to, ctx);
    }
    free(names);
    // Reached also when fn stopped the listing, so ICVFW_OK here tells a -1 returned by fn from a
    // -1 for a failed listing.
    if (error != nullptr) {
        error->status = ICVFW_OK;
        error->message[0] = '\0';
    }
    return result;
}
