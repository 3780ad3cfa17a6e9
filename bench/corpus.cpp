// Parses GNU message catalogs (.mo) and decodes their UTF-8 strings.
#include "bench/corpus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace bench {
namespace {

// A file that cannot be opened yields an empty string, which read_catalogs() then skips as too
// short for a header.
std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Appends the code points of UTF-8 text; malformed sequences are skipped byte by byte.
void decode_utf8(const char *s, size_t n, std::vector<uint32_t> &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    size_t i = 0;
    while (i < n) {
        unsigned c = p[i];
        // The lead byte gives the length, and 0 marks a byte that cannot start a sequence. For E4
        // B8 AD the length is 3, the mask 0x7F >> 3 leaves 4, and the two trailing bytes make it
        // 0x138 and then 0x4E2D.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) {
            ++i;
            continue;
        }
        uint32_t v = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            v = (v << 6) | (p[i + k] & 0x3F);
        }
        // Surrogates and values above 0x10FFFF are refused; stepping one byte then drops their
        // trailing bytes too, as none of those can start a sequence.
        if (ok && (v < 0xD800 || v > 0xDFFF) && v <= 0x10FFFF) {
            // NUL separates plural forms, 0x04 the context: both become line breaks.
            out.push_back(v == 0 || v == 4 ? '\n' : v);
            i += len;
        } else {
            ++i;
        }
    }
}

// Borrows the file's contents, which must outlive the reader. swap is set for a catalog written in
// the opposite byte order.
struct mo_reader {
    const std::string &d;
    bool swap;

    // Does no bounds check: the caller must know that off + 4 lies within the file. The copy
    // allows for unaligned offsets.
    uint32_t u32(size_t off) const
    {
        uint32_t v;
        std::memcpy(&v, d.data() + off, 4);
        return swap ? __builtin_bswap32(v) : v;
    }
    // The string of entry i of the table at table_off, or false when it lies outside the file.
    bool entry(size_t table_off, uint32_t i, const char **s, size_t *n) const
    {
        size_t e = table_off + 8 * size_t{i};
        if (e + 8 > d.size())
            return false;
        size_t len = u32(e), off = u32(e + 4);
        // Testing off first keeps the subtraction from wrapping below zero.
        if (off > d.size() || len > d.size() - off)
            return false;
        *s = d.data() + off;
        *n = len;
        return true;
    }
};

bool is_ascii(const char *s, size_t n)
{
    return std::all_of(s, s + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

catalog_text read_catalogs(const std::string &dir)
{
    catalog_text text;
    std::vector<std::string> paths;
    std::error_code ec;
    // An unreadable directory sets ec and ends the walk without an exception.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".mo")
            paths.push_back(it->path().string());
    // Directory order is unspecified; sorting gives the same text on each run.
    std::sort(paths.begin(), paths.end());

    for (const std::string &path : paths) {
        std::string d = read_file(path);
        // The header fields read below end at byte 20.
        if (d.size() < 20)
            continue;
        uint32_t magic;
        std::memcpy(&magic, d.data(), 4);
        if (magic != 0x950412DEu && magic != 0xDE120495u)
            continue;
        mo_reader mo{d, magic == 0xDE120495u};
        const uint32_t count = mo.u32(8);
        const size_t originals = mo.u32(12), translations = mo.u32(16);
        ++text.files;
        for (uint32_t i = 0; i < count; ++i) {
            const char *id, *str;
            size_t id_len, str_len;
            // A damaged entry ends this file, but messages already taken from it stay.
            if (!mo.entry(originals, i, &id, &id_len) || !mo.entry(translations, i, &str, &str_len))
                break;
            if (id_len == 0 || str_len == 0)
                continue; // the header entry, or an untranslated message
            ++text.messages;
            decode_utf8(str, str_len, text.translated);
            text.translated.push_back('\n');
            // Keeps the ascii_text input purely ASCII.
            if (is_ascii(id, id_len)) {
                decode_utf8(id, id_len, text.original);
                text.original.push_back('\n');
            }
        }
    }
    return text;
}

// Writes the highest byte first: U+4E2D becomes 00 00 4E 2D.
std::string to_ucs4be(const std::vector<uint32_t> &cps)
{
    std::string out;
    out.reserve(cps.size() * 4);
    for (uint32_t v : cps)
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<char>(v >> s));
    return out;
}

} // namespace bench
