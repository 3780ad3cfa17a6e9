// Internal helpers of the framework library, shared between its files. Hidden.
#ifndef FRAMEWORK_INTERNAL_H
#define FRAMEWORK_INTERNAL_H

#include "icvfw.h"

#include <stddef.h>

namespace icvfw {

// A canonical code-set name and its terminating NUL.
constexpr size_t CANON_SIZE = ICVFW_NAME_MAX + 1;

// A module file name FROM%TO.so and its terminating NUL.
constexpr size_t MODULE_FILE_SIZE = 2 * ICVFW_NAME_MAX + sizeof("%.so");

// True for len bytes of letters, digits, '-', '_', '.', not starting with '.', 1 to
// ICVFW_NAME_MAX long.
bool valid_name(const char *name, size_t len);

// The spelling names are matched by: upper case, with the aliases replaced. name is valid.
void canonical_name(const char *name, size_t len, char out[CANON_SIZE]);

// Splits a module file name FROM%TO.so into its two names; false when file is not one.
bool split_module_file(const char *file, char from[CANON_SIZE], char to[CANON_SIZE]);

// name for a message: quoted, bytes outside printable ASCII as \xNN, a long name cut.
void quote_name(const char *name, char *out, size_t out_size);

// Stores status and the formatted message in error (when not null) and sets errno.
void set_error(icvfw_error *error, icvfw_status status, int errnum, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// The entry points of a loaded module.
struct module {
    char file[MODULE_FILE_SIZE]; // its file name in the module directory
    void *lib;
    void *(*open)(void);
    void *(*open_attr)(int, void *);
    size_t (*iconv)(void *, const char **, size_t *, char **, size_t *);
    void (*close)(void *);
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int);
    int (*iconvctl)(void *, int, void *);
};

// Finds the module of the pair in module_dir (null: the default), loads it and resolves
// its entry points; false with error and errno set. Release with unload_module.
bool load_module(const char *from, const char *to, const char *module_dir, module *m,
                 icvfw_error *error);

// Unloads the module; errno is kept.
void unload_module(module *m);

} // namespace icvfw

#endif
