// Code-set names: which are acceptable, the spelling they are matched by, module file
// names, and names shown in messages.
#include "internal.h"

#include <stdio.h>
#include <string.h>

namespace icvfw {

namespace {

// Fixed ASCII ranges make the answer independent of the locale. Refusing '/' keeps a name within
// one directory, and refusing '%' leaves that character free to separate the two names of a module
// file.
constexpr bool name_char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

constexpr char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Other spellings of a code set (upper case) and the name it is matched by.
struct alias {
    const char *name;
    const char *canonical;
};

// Names here must be upper case, because canonical_name compares them after folding. It stops at
// the first match, so a canonical name is not looked up again.
constexpr alias ALIASES[] = {
    {"BIG-5", "BIG5"},
    {"UTF8", "UTF-8"},
    {"UCS4BE", "UCS-4BE"},
};

constexpr const char MODULE_SUFFIX[] = ".so";
constexpr size_t MODULE_SUFFIX_LEN = sizeof(MODULE_SUFFIX) - 1;

} // namespace

bool valid_name(const char *name, size_t len)
{
    if (len == 0 || len > ICVFW_NAME_MAX || name[0] == '.')
        return false;
    for (size_t i = 0; i < len; ++i)
        if (!name_char(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// len must leave room in out for the terminator; callers check the name with valid_name first. For
// example, utf8 becomes UTF8 and then, through the alias, UTF-8.
void canonical_name(const char *name, size_t len, char out[CANON_SIZE])
{
    for (size_t i = 0; i < len; ++i)
        out[i] = upper(name[i]);
    out[len] = '\0';
    for (const alias &a : ALIASES)
        if (strcmp(out, a.name) == 0) {
            snprintf(out, CANON_SIZE, "%s", a.canonical);
            return;
        }
}

// For UTF-8%BIG5.so the length is 13 and the separator is at 5, so the second name has 13 - 3 - 5
// - 1 = 4 characters. The outputs keep the file's spelling and are written only on success.
bool split_module_file(const char *file, char from[CANON_SIZE], char to[CANON_SIZE])
{
    const size_t len = strlen(file);
    if (len <= MODULE_SUFFIX_LEN || strcmp(file + len - MODULE_SUFFIX_LEN, MODULE_SUFFIX) != 0)
        return false;
    // The first '%' separates; a second one falls into the target name, where valid_name refuses
    // it.
    const char *sep = static_cast<const char *>(memchr(file, '%', len));
    if (sep == nullptr)
        return false;
    const size_t from_len = static_cast<size_t>(sep - file);
    // Cannot wrap below zero: the suffix contains no '%', so the separator lies before it.
    const size_t to_len = len - MODULE_SUFFIX_LEN - from_len - 1;
    if (!valid_name(file, from_len) || !valid_name(sep + 1, to_len))
        return false;
    memcpy(from, file, from_len);
    from[from_len] = '\0';
    memcpy(to, sep + 1, to_len);
    to[to_len] = '\0';
    return true;
}

void quote_name(const char *name, char *out, size_t out_size)
{
    constexpr size_t SHOWN_MAX = 80;
    size_t w = 0;
    auto put = [&](const char *s) {
        size_t n = strlen(s);
        // A piece is added whole or not at all, so an escape is never cut, and a byte is left for
        // the terminator.
        if (w + n < out_size) {
            memcpy(out + w, s, n);
            w += n;
        }
    };
    put("\"");
    size_t i = 0;
    for (; i < SHOWN_MAX && name[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        char piece[5];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            snprintf(piece, sizeof piece, "%c", c);
        else
            snprintf(piece, sizeof piece, "\\x%02X", c);
        put(piece);
    }
    // The loop stopped at the end of the name or after 80 characters, so name[i] is still
    // readable; the dots appear only when something was left out.
    put(name[i] != '\0' ? "\"..." : "\"");
    out[w < out_size ? w : out_size - 1] = '\0';
}

} // namespace icvfw

extern "C" ICVFW_API int icvfw_valid_name(const char *name)
{
    return name != nullptr && icvfw::valid_name(name, strnlen(name, ICVFW_NAME_MAX + 1)) ? 1 : 0;
}
