// Finding the module of a pair in the module directory, loading it, and checking that it
// is a module of the interface version this framework speaks.
#include "internal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace icvfw {

// errnum goes into errno last, because vsnprintf may change errno on the way. With a null error
// the message is dropped and the caller still gets errno. A message longer than the buffer is cut
// and stays terminated.
void set_error(icvfw_error *error, icvfw_status status, int errnum, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    if (error != nullptr) {
        error->status = status;
        vsnprintf(error->message, sizeof error->message, fmt, ap);
    }
    va_end(ap);
    errno = errnum;
}

namespace {

// The canonical form of a requested name; false (error set) when the name is not acceptable.
bool requested_name(const char *name, const char *role, char out[CANON_SIZE], icvfw_error *error)
{
    // Counting stops one past the limit, so an overlong name measures ICVFW_NAME_MAX + 1 and
    // valid_name refuses it without the rest being read.
    const size_t len = name == nullptr ? 0 : strnlen(name, ICVFW_NAME_MAX + 1);
    if (name == nullptr || !valid_name(name, len)) {
        // Large enough for quote_name's longest result: 80 characters at 4 bytes each, the opening
        // quote, a closing quote with three dots and the terminator make 326 bytes.
        char shown[512];
        quote_name(name != nullptr ? name : "", shown, sizeof shown);
        set_error(error, ICVFW_BAD_NAME, EINVAL,
                  "invalid %s code-set name %s: a name is 1 to %d letters, digits, '-', '_' "
                  "or '.', and does not start with '.'",
                  role, shown, ICVFW_NAME_MAX);
        return false;
    }
    canonical_name(name, len, out);
    return true;
}

// The entry of dir that is the module of the pair (canonical names); when several
// spellings match, the first by name. The file loaded is always one of dir's entries.
bool find_module_file(const char *dir, const char *from, const char *to,
                      char file[MODULE_FILE_SIZE], icvfw_error *error)
{
    DIR *d = opendir(dir);
    if (d == nullptr) {
        // Kept at once, since strerror and the formatting may change errno.
        const int e = errno;
        set_error(error, ICVFW_BAD_DIR, e, "cannot read the module directory %s: %s", dir,
                  strerror(e));
        return false;
    }
    bool found = false;
    while (const dirent *ent = readdir(d)) {
        char f[CANON_SIZE], t[CANON_SIZE], cf[CANON_SIZE], ct[CANON_SIZE];
        if (!split_module_file(ent->d_name, f, t))
            continue;
        // Entries are folded the same way as the request, so utf8%big-5.so serves the pair UTF-8
        // and BIG5.
        canonical_name(f, strlen(f), cf);
        canonical_name(t, strlen(t), ct);
        if (strcmp(cf, from) != 0 || strcmp(ct, to) != 0)
            continue;
        // file holds no name until found is set, so found is tested first. readdir gives no fixed
        // order; keeping the smallest name makes the choice repeatable: UTF-8%BIG5.so wins over
        // UTF8%BIG5.so because '-' sorts before '8'.
        if (!found || strcmp(ent->d_name, file) < 0) {
            // A module file name fits: split_module_file checked both names' lengths.
            memcpy(file, ent->d_name, strlen(ent->d_name) + 1);
            found = true;
        }
    }
    closedir(d);
    if (!found)
        set_error(error, ICVFW_NO_PAIR, EINVAL,
                  "no conversion from %s to %s: no module %s%%%s.so in %s", from, to, from, to,
                  dir);
    return found;
}

// A symbol whose address is null counts as absent. The slot is written either way, so it holds
// null after a failure.
template <typename T> bool resolve(void *lib, const char *name, T *slot)
{
    *slot = reinterpret_cast<T>(dlsym(lib, name));
    return *slot != nullptr;
}

} // namespace

// On failure m may already be partly filled in, so its contents count only after a true result.
// The caller then releases the library with unload_module.
bool load_module(const char *from, const char *to, const char *module_dir, module *m,
                 icvfw_error *error)
{
    char cfrom[CANON_SIZE], cto[CANON_SIZE];
    if (!requested_name(from, "source", cfrom, error) || !requested_name(to, "target", cto, error))
        return false;
    const char *dir = module_dir != nullptr ? module_dir : icvfw_default_module_dir();
    if (!find_module_file(dir, cfrom, cto, m->file, error))
        return false;

    char path[PATH_MAX];
    // snprintf returns the length the whole path needs, so sizeof path or more means it was cut. A
    // negative result turns into a huge size_t and is refused as well.
    if (static_cast<size_t>(snprintf(path, sizeof path, "%s/%s", dir, m->file)) >= sizeof path) {
        set_error(error, ICVFW_BAD_DIR, ENAMETOOLONG, "module directory name too long: %s", dir);
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a conversion.
    // RTLD_LOCAL keeps the entry points, which have the same names in every module, from being
    // used to resolve symbols of libraries loaded later.
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        set_error(error, ICVFW_LOAD_FAILED, ELIBBAD, "cannot load %s: %s", path, dlerror());
        return false;
    }

    const int *version = nullptr;
    if (!resolve(lib, "_lib_version", &version)) {
        dlclose(lib);
        set_error(error, ICVFW_NOT_MODULE, ELIBBAD,
                  "%s is not a conversion module: it has no _lib_version", path);
        return false;
    }
    // Tested before the entry points are looked up, so a module of another version is reported as
    // such and not as lacking a function.
    if (*version != ICVFW_MODULE_VERSION) {
        // version points into the library's own memory, so the number is copied before dlclose can
        // unmap it.
        const int v = *version;
        dlclose(lib);
        set_error(error, ICVFW_BAD_VERSION, ELIBBAD,
                  "%s implements module interface version %d; this framework loads version %d "
                  "only",
                  path, v, ICVFW_MODULE_VERSION);
        return false;
    }

    // The chain stops at the first absent entry point, and the message names that one alone.
    const char *missing = nullptr;
    if (!resolve(lib, "_icv_open", &m->open))
        missing = "_icv_open";
    else if (!resolve(lib, "_icv_open_attr", &m->open_attr))
        missing = "_icv_open_attr";
    else if (!resolve(lib, "_icv_iconv", &m->iconv))
        missing = "_icv_iconv";
    else if (!resolve(lib, "_icv_close", &m->close))
        missing = "_icv_close";
    else if (!resolve(lib, "_icv_iconvstr", &m->iconvstr))
        missing = "_icv_iconvstr";
    else if (!resolve(lib, "_icv_iconvctl", &m->iconvctl))
        missing = "_icv_iconvctl";
    if (missing != nullptr) {
        dlclose(lib);
        set_error(error, ICVFW_MISSING_ENTRY, ELIBBAD, "%s lacks the entry point %s", path,
                  missing);
        return false;
    }
    // Set last, once nothing can fail; from here m holds the library handle.
    m->lib = lib;
    return true;
}

// The function pointers in m keep their old values but may point into unmapped code, so no entry
// point may be called afterwards.
void unload_module(module *m)
{
    // dlclose may change errno; restoring it lets a caller unload while still reporting an earlier
    // error.
    const int saved_errno = errno;
    dlclose(m->lib);
    m->lib = nullptr;
    errno = saved_errno;
}

} // namespace icvfw
