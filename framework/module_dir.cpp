// The default module directory, decided by where this library was loaded from: the build
// tree's module folder for the library in the build tree, else the iconv folder beside
// the library, so that an installed copy finds its modules whatever prefix it was
// installed under.
#include "internal.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if !defined(ICVFW_BUILD_LIB_DIR) || !defined(ICVFW_BUILD_MODULE_DIR) ||                           \
    !defined(ICVFW_INSTALL_MODULE_DIR) || !defined(ICVFW_LIB_TO_MODULES)
#error "the build defines where the library and the modules are"
#endif

namespace {

struct directory {
    char path[PATH_MAX];
};

// An address inside this library.
void inside_this_library()
{
}

directory find_default()
{
    directory d;
    snprintf(d.path, sizeof d.path, "%s", ICVFW_INSTALL_MODULE_DIR);
    Dl_info info;
    char lib_dir[PATH_MAX], build_dir[PATH_MAX];
    if (dladdr(reinterpret_cast<void *>(&inside_this_library), &info) == 0 ||
        info.dli_fname == nullptr || realpath(info.dli_fname, lib_dir) == nullptr)
        return d; // the build-time install location
    char *slash = strrchr(lib_dir, '/');
    if (slash == nullptr)
        return d;
    *slash = '\0';
    if (realpath(ICVFW_BUILD_LIB_DIR, build_dir) != nullptr && strcmp(lib_dir, build_dir) == 0) {
        snprintf(d.path, sizeof d.path, "%s", ICVFW_BUILD_MODULE_DIR);
        return d;
    }
    directory beside;
    if (static_cast<size_t>(snprintf(beside.path, sizeof beside.path, "%s/%s", lib_dir,
                                     ICVFW_LIB_TO_MODULES)) < sizeof beside.path)
        return beside;
    return d;
}

} // namespace

extern "C" ICVFW_API const char *icvfw_default_module_dir(void)
{
    static const directory d = find_default();
    return d.path;
}
