// The benchmark's inputs: text taken from the translation catalogs installed on the
// machine, decoded to code points.
#ifndef BENCH_CORPUS_H
#define BENCH_CORPUS_H

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct catalog_text {
    std::vector<uint32_t> translated; // the translations, one message per line
    std::vector<uint32_t> original;   // the untranslated messages that are plain ASCII
    size_t files = 0;
    size_t messages = 0;
};

// Reads every .mo file under dir (recursively, in sorted path order). NUL and the context
// separator inside a message become line breaks; the catalog header entry is skipped.
catalog_text read_catalogs(const std::string &dir);

// UCS-4BE bytes of the code points.
std::string to_ucs4be(const std::vector<uint32_t> &cps);

} // namespace bench

#endif
