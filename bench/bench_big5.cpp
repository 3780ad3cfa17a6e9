// Converts the same UCS-4BE buffers to BIG5 through this module, the C library's iconv(3)
// and ICU, checks that they agree, and reports nanoseconds per input character with the
// ratios against the module.
//
//   bench_big5 [--module=PATH] [--catalogs=DIR] [benchmark flags]
#include "bench/converters.h"
#include "bench/corpus.h"

#include <benchmark/benchmark.h>
#include <gnu/libc-version.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::converter;

// Picks the converter method that run() calls. It also decides which fields of input hold data:
// oneshot reads strings, the other three read bytes.
enum class form { whole, windowed, pieces, oneshot };

// At two bytes per BIG5 character a call has room for at most 32 double-byte characters. The
// output buffers carry 64 spare bytes for this window, so a larger window needs a larger slack
// there too.
constexpr size_t WINDOW = 64; // bytes of output room per call
// Must stay a multiple of four: a piece ending inside a UCS-4 character would make the iconv
// driver stop with an incomplete-input error.
constexpr size_t PIECE = 64;  // bytes of input per call: 16 characters
constexpr size_t SHORT = 16;  // characters of a short one-shot string

// cps is needed for all forms, because verify() builds the expected output from it and its size is
// the divisor of the ns-per-character figures.
struct input {
    std::string name;
    std::string what;
    form how;
    std::vector<uint32_t> cps;        // every character converted, in order
    std::string bytes;                // the same as UCS-4BE (whole, windowed, pieces)
    std::vector<std::string> strings; // one-shot strings, UCS-4BE
};

// Returns the bytes written to out. One-shot outputs are laid end to end, each string getting the
// room its predecessors left, so the result can be compared as a single block like that of the
// other forms.
size_t run(converter &c, const input &in, char *out, size_t room)
{
    switch (in.how) {
    case form::whole:
        return c.whole(in.bytes, out, room);
    case form::windowed:
        return c.windowed(in.bytes, out, room, WINDOW);
    case form::pieces:
        return c.pieces(in.bytes, out, room, PIECE);
    case form::oneshot:
        break;
    }
    size_t n = 0;
    for (const std::string &s : in.strings)
        n += c.oneshot(s.data(), s.size(), out + n, room - n);
    return n;
}

// verify() and the registration loop in main() both skip the pairs refused here, and the ratio
// table then shows "-" for them.
bool supports(const converter &c, const input &in)
{
    return in.how != form::oneshot || c.has_oneshot();
}

input make(std::string name, std::string what, form how, std::vector<uint32_t> cps)
{
    input in{std::move(name), std::move(what), how, std::move(cps), {}, {}};
    if (how != form::oneshot) {
        // Encoding once at this point keeps the cost of building the UCS-4BE text out of the timed
        // loops.
        in.bytes = bench::to_ucs4be(in.cps);
        return in;
    }
    return in;
}

// Cuts consecutive strings off the front of cps and stops before one that would be incomplete.
// With 40 characters and 16 per string, two strings result and the last 8 characters are left out.
input make_oneshot(std::string name, std::string what, const std::vector<uint32_t> &cps,
                   size_t chars_per_string, size_t strings)
{
    input in{std::move(name), std::move(what), form::oneshot, {}, {}, {}};
    for (size_t i = 0; i < strings && (i + 1) * chars_per_string <= cps.size(); ++i) {
        std::vector<uint32_t> s(cps.begin() + static_cast<long>(i * chars_per_string),
                                cps.begin() + static_cast<long>((i + 1) * chars_per_string));
        // Records only the characters that went into a string, so the time per character is not
        // divided by text that was never converted.
        in.cps.insert(in.cps.end(), s.begin(), s.end());
        in.strings.push_back(bench::to_ucs4be(s));
    }
    return in;
}

// What each converter writes for each character on its own.
using char_table = std::map<uint32_t, std::string>;

// Gives each character a conversion of its own through whole(), so no neighbour can influence its
// bytes. A character the converter lacks is stored as "?".
char_table single_characters(converter &c, const std::set<uint32_t> &cps)
{
    char_table t;
    char buf[64];
    for (uint32_t cp : cps) {
        size_t n = c.whole(bench::to_ucs4be({cp}), buf, sizeof buf);
        t[cp] = std::string(buf, n);
    }
    return t;
}

// Pads to four digits and grows beyond them when needed: U+00E9, but U+1F600.
std::string hexcp(uint32_t cp)
{
    char b[16];
    std::snprintf(b, sizeof b, "U+%04X", cp);
    return b;
}

// Every converter's output of every input must be what it writes for the characters one by
// one; where a peer's table differs from the module's the bytes differ, and that is listed.
void verify(std::vector<converter *> &convs, const std::vector<input> &inputs)
{
    std::set<uint32_t> all;
    for (const input &in : inputs)
        all.insert(in.cps.begin(), in.cps.end());
    // tables[k] belongs to convs[k]; the loops below rely on the two vectors sharing one order.
    std::vector<char_table> tables;
    for (converter *c : convs)
        tables.push_back(single_characters(*c, all));

    std::printf("Output check (each output equals the converter's own output for the characters "
                "one by one; differences from the module come from the tables):\n");
    for (const input &in : inputs) {
        // Two bytes per character is the longest BIG5 output. The extra 64 bytes leave a full
        // WINDOW of room even after the last character, which the windowed drivers need to keep
        // making progress.
        std::vector<char> out(in.cps.size() * 2 + 64);
        for (size_t k = 0; k < convs.size(); ++k) {
            if (!supports(*convs[k], in))
                continue;
            // Built from this converter's own table, so a mismatch means that the calling form
            // changed the result, not that two BIG5 tables disagree.
            std::string expected;
            for (uint32_t cp : in.cps)
                expected += tables[k].at(cp);
            size_t n = run(*convs[k], in, out.data(), out.size());
            if (std::string(out.data(), n) != expected)
                bench::die(convs[k]->name() + " on " + in.name +
                           ": the output differs from its characters' output one by one");
            // convs[0] is the module, the reference for the table comparison, and has nothing to
            // be compared with.
            if (k == 0)
                continue;
            // Counts occurrences, while the set below counts distinct characters: one differing
            // character that appears 50 times adds 50 here and 1 there.
            size_t differing = 0;
            std::set<uint32_t> which;
            for (uint32_t cp : in.cps)
                if (tables[k].at(cp) != tables[0].at(cp)) {
                    ++differing;
                    which.insert(cp);
                }
            // Limits the line's length: an entry such as " U+4E2D" takes 7 characters, so with
            // entries of that size the list stops after nine, at 63.
            std::string list;
            for (auto it = which.begin(); it != which.end() && list.size() < 60; ++it)
                list += " " + hexcp(*it);
            if (which.size() > 0 && list.size() >= 60)
                list += " ...";
            std::printf("  %-14s %-8s %s", in.name.c_str(), convs[k]->name().c_str(),
                        differing == 0 ? "identical bytes\n" : "");
            if (differing != 0)
                std::printf("%zu of %zu characters differ (%zu distinct:%s)\n", differing,
                            in.cps.size(), which.size(), list.c_str());
        }
    }
    std::printf("\n");
}

// Collects ns per character of every run and prints the ratio table at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    // Keeps references only, so both vectors must outlive the reporter.
    ratio_reporter(const std::vector<input> &inputs, const std::vector<converter *> &convs)
        : inputs_(inputs), convs_(convs)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            // With repetitions the library also reports aggregates as runs. Only the median is
            // taken from them; a mean or a deviation would otherwise be mixed in with the samples.
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median)
                continue;
            // The bare function name is the key that expect() stored; the full run name may carry
            // suffixes such as the repetition count.
            const std::string name = r.run_name.function_name;
            auto chars = chars_.find(name);
            if (chars == chars_.end())
                continue;
            // The adjusted time is per iteration, in the run's own unit, and the multiplier is
            // that unit's count per second. For 500 us and 100000 characters: 500 / 1e6 * 1e9 /
            // 100000 = 5 ns per character.
            double ns = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) *
                        1e9 / static_cast<double>(chars->second);
            if (median)
                medians_[name] = ns;
            else
                samples_[name].push_back(ns);
        }
    }

    // Prints the Markdown table after the last benchmark. Its rows follow inputs_ and its columns
    // convs_, not the order in which results arrived, so filtered-out benchmarks leave "-" cells.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::string head = "| input | characters |";
        std::string rule = "|---|---:|";
        for (converter *c : convs_) {
            head += " " + c->name() + " ns/char |";
            rule += "---:|";
        }
        // Ratio columns start at 1 because converter 0 is the divisor.
        for (size_t k = 1; k < convs_.size(); ++k) {
            head += " " + convs_[k]->name() + " / module |";
            rule += "---:|";
        }
        std::printf("\nns per input character (CPU time, median of the runs) and how many "
                    "times the module is faster:\n\n%s\n%s\n",
                    head.c_str(), rule.c_str());
        for (const input &in : inputs_) {
            std::printf("| %s | %zu |", in.name.c_str(), in.cps.size());
            std::vector<double> ns;
            for (converter *c : convs_) {
                ns.push_back(value(in.name + "/" + c->name()));
                if (ns.back() < 0)
                    std::printf(" - |");
                else
                    std::printf(" %.2f |", ns.back());
            }
            for (size_t k = 1; k < convs_.size(); ++k) {
                // A missing time is -1, and a module time of zero cannot be divided by. Otherwise
                // a peer at 6.0 ns against the module's 1.5 prints 4.00.
                if (ns[k] < 0 || ns[0] <= 0)
                    std::printf(" - |");
                else
                    std::printf(" %.2f |", ns[k] / ns[0]);
            }
            std::printf("\n");
        }
        std::printf("\n");
    }

    // Must be called before the benchmark runs: ReportRuns() drops results whose name has no
    // character count.
    void expect(const std::string &name, size_t chars) { chars_[name] = chars; }

  private:
    // Prefers the library's median and falls back to the collected samples, as when there was a
    // single repetition. Returns -1 when the benchmark produced neither.
    double value(const std::string &name) const
    {
        if (auto m = medians_.find(name); m != medians_.end())
            return m->second;
        auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty())
            return -1;
        std::vector<double> v = s->second;
        std::sort(v.begin(), v.end());
        // For an even number of samples this is the upper of the two middle values: of 1, 2, 3, 4
        // it gives 3.
        return v[v.size() / 2];
    }

    const std::vector<input> &inputs_;
    const std::vector<converter *> &convs_;
    std::map<std::string, size_t> chars_;
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> samples_;
};

std::string cpu_model()
{
    std::ifstream f("/proc/cpuinfo");
    std::string line;
    // Takes the first matching line, as the file repeats it for each processor. The 2 skips the
    // colon and the space after it.
    while (std::getline(f, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

// Reads "name=value" and removes it from argv, so that the benchmark library does not later reject
// it as unknown. Only the first occurrence is taken; without one the fallback is returned.
std::string flag_value(int *argc, char **argv, const char *name, std::string fallback)
{
    const size_t len = std::strlen(name);
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], name, len) == 0 && argv[i][len] == '=') {
            fallback = argv[i] + len + 1;
            for (int k = i; k + 1 < *argc; ++k)
                argv[k] = argv[k + 1];
            --*argc;
            break;
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // Both flags have to be taken out before benchmark::Initialize() and the check for
    // unrecognized arguments that follows it.
    const std::string module_path = flag_value(&argc, argv, "--module", ICV_BENCH_MODULE);
    const std::string catalog_dir =
        flag_value(&argc, argv, "--catalogs", "/usr/share/locale/zh_TW");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    bench::module_library lib = bench::load_module(module_path);
    bench::catalog_text text = bench::read_catalogs(catalog_dir);

    UVersionInfo icu;
    u_getVersion(icu);
    char icu_version[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(icu, icu_version);
    std::printf("Machine: %s; C library %s; ICU %s; compiler %s\n", cpu_model().c_str(),
                gnu_get_libc_version(), icu_version, __VERSION__);
    std::printf("Module: %s\n", module_path.c_str());
    std::printf("Catalogs: %zu files, %zu translated messages under %s\n", text.files,
                text.messages, catalog_dir.c_str());
    if (text.translated.size() < 100000)
        std::printf("WARNING: only %zu characters of translated text: the real-text figures "
                    "rest on a small sample\n",
                    text.translated.size());
    // Both texts become inputs, and an empty one would leave no characters to divide the time by.
    if (text.translated.empty() || text.original.empty())
        bench::die("no translated text found under " + catalog_dir);

    auto module = bench::make_module_converter(lib, false);
    auto generic = bench::make_module_converter(lib, true);
    auto libc = bench::make_libc_converter();
    auto icu_conv = bench::make_icu_converter();
    // The module must come first: verify() and the reporter treat index 0 as the reference. The
    // pointers are borrowed from the four owners above, which live until main() returns.
    std::vector<converter *> convs = {module.get(), generic.get(), libc.get(), icu_conv.get()};

    // Characters none of the converters can write, for the mixed input.
    std::set<uint32_t> candidates = {0x00E9, 0x00F1, 0x0101, 0x0E01,  0x05D0,
                                     0x0627, 0xAC00, 0x3400, 0x1F600, 0x2603};
    std::vector<uint32_t> lacking;
    {
        std::vector<char_table> t;
        for (converter *c : convs)
            t.push_back(single_characters(*c, candidates));
        // Keeps a candidate only if all four converters answered "?", so the mixed input makes
        // each of them substitute at the same places.
        for (uint32_t cp : candidates)
            if (std::all_of(t.begin(), t.end(),
                            [&](const char_table &x) { return x.at(cp) == "?"; }))
                lacking.push_back(cp);
        // An empty list would also make the modulo below divide by zero.
        if (lacking.empty())
            bench::die("no character that every converter lacks");
    }

    const std::vector<uint32_t> &zh = text.translated;
    std::vector<uint32_t> table;
    for (size_t i = 0; i < lib.unicode_big5_tab_len; ++i)
        table.push_back(lib.unicode_big5_tab[2 * i]);
    std::vector<uint32_t> mixed = zh;
    // Replaces positions 9, 19, 29 and so on, going round the list: with three lacking characters
    // the fourth replacement uses the first one again.
    for (size_t i = 9, k = 0; i < mixed.size(); i += 10, ++k)
        mixed[i] = lacking[k % lacking.size()];

    std::vector<input> inputs;
    inputs.push_back(make("zh_text", "translated catalog messages, one call", form::whole, zh));
    inputs.push_back(make("ascii_text", "untranslated catalog messages (ASCII), one call",
                          form::whole, text.original));
    inputs.push_back(
        make("table_chars", "every character of the table once, one call", form::whole, table));
    inputs.push_back(
        make("one_in_ten", "zh_text, every tenth character one BIG5 lacks", form::whole, mixed));
    inputs.push_back(
        make("zh_out64", "zh_text, 64 bytes of output room per call", form::windowed, zh));
    inputs.push_back(
        make("zh_in64", "zh_text, 64 bytes (16 characters) of input per call", form::pieces, zh));
    // At most 4096 * 16 = 65536 characters; a smaller corpus gives fewer strings.
    inputs.push_back(make_oneshot("oneshot16", "one-shot strings of 16 characters from zh_text", zh,
                                  SHORT, 4096));
    inputs.push_back(
        make_oneshot("oneshot_long", "zh_text as one one-shot string", zh, zh.size(), 1));

    for (const input &in : inputs)
        std::printf("  %-14s %8zu characters: %s\n", in.name.c_str(), in.cps.size(),
                    in.what.c_str());
    std::printf("\n");
    // Comes before the timing, so a converter with wrong output stops the process before its speed
    // is reported.
    verify(convs, inputs);

    ratio_reporter reporter(inputs, convs);
    for (const input &in : inputs) {
        for (converter *c : convs) {
            if (!supports(*c, in))
                continue;
            const std::string name = in.name + "/" + c->name();
            reporter.expect(name, in.cps.size());
            // The lambda runs later, inside RunSpecifiedBenchmarks(). It holds a reference to an
            // element of inputs, so that vector must not grow from here on; the converter pointer
            // is copied because the loop variable is gone by then.
            benchmark::RegisterBenchmark(name.c_str(), [&in, c](benchmark::State &state) {
                std::vector<char> out(in.cps.size() * 2 + 64);
                for (auto _ : state) {
                    size_t n = run(*c, in, out.data(), out.size());
                    // These two calls make the compiler treat the length and the written buffer as
                    // used, so the conversion cannot be optimized away.
                    benchmark::DoNotOptimize(n);
                    benchmark::ClobberMemory();
                }
                // Counts characters as items, so the console's items per second means characters
                // per second.
                state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.cps.size()));
            });
        }
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
