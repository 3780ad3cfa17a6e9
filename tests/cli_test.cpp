// icvconv run as a user runs it: files, standard input and pipes; every option; the
// messages and exit status of each kind of failure; and memory that does not grow with
// the input.
#include "tests/run_process.h"
#include "tests/test_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A directory in the build tree for this test program's files, removed at exit.
const fs::path &tmp()
{
    // The directory lives as long as the static object below: made at the first call of tmp() and
    // removed by the destructor at normal exit.
    struct dir {
        fs::path path;
        dir()
        {
            fs::create_directories(CLI_TMP_DIR);
            // mkdtemp replaces the six X in place, so it needs a writable string. The unique name
            // keeps test programs running at the same time apart.
            std::string tmpl = std::string(CLI_TMP_DIR) + "/cli.XXXXXX";
            if (mkdtemp(tmpl.data()) == nullptr)
                std::abort();
            path = tmpl;
        }
        ~dir() { fs::remove_all(path); }
    };
    static const dir d;
    return d.path;
}

// Creates or overwrites the file, so tests can reuse names such as "a". The temporary stream is
// closed at the end of its statement, so the content is complete before a child process opens the
// path.
std::string file(const std::string &name, const std::string &content)
{
    const fs::path p = tmp() / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

// A file that cannot be opened gives an empty string, not an error; callers have to notice that
// themselves.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// {dir} stands for the module directory, {tmp} for this program's file directory.
std::string expand(std::string s)
{
    // Searches again from the start after each replacement, so a value must not contain its own
    // key, or the loop would not end.
    for (const auto &[key, value] :
         {std::pair<std::string, std::string>{"{dir}", ICV_MODULE_DIR}, {"{tmp}", tmp().string()}})
        for (size_t at; (at = s.find(key)) != std::string::npos;)
            s.replace(at, key.size(), value);
    return s;
}

// Runs the program once with input as its standard input. Placeholders are expanded in the
// arguments, so a test can write "{tmp}/nosuch"; the program path is put in front afterwards and
// is not expanded.
test::run_result icvconv(std::vector<std::string> args, const std::string &input = "")
{
    for (std::string &a : args)
        a = expand(a);
    args.insert(args.begin(), ICVCONV_PATH);
    return test::run_process(args, test::from_string(input));
}

// Follows the message of a usage error, which exits with status 2; failures of opening or
// converting exit with 1 and do not have this line.
const char TRY_HELP[] = "Try 'icvconv --help' for more information.\n";
const char STDIN_CANNOT[] = "icvconv: (standard input): cannot convert: ";

// Bytes are given in hex because much of the input and output is not readable text. err may
// contain placeholders, which are expanded before the comparison.
struct cli_case {
    const char *name;
    std::vector<std::string> args;
    const char *in;  // hex
    const char *out; // hex
    std::string err;
    int status;
};

// One input on standard input each; output bytes, messages and exit status.
TEST(Cli, OptionsMessagesAndExitStatus)
{
    // Offsets count input bytes from 0: in illegal_at_offset two ASCII bytes and a three-byte
    // character precede FF, hence 5. In later_option_wins, -c drops both kinds and --illegal=fail
    // then takes back only one, so C3 A9 vanishes and FF fails at 2. verbose_count adds the 2
    // bytes of one character and the 4 of another to 6, though just two replacements are written.
    // The hex modes write six bytes for each input byte.
    const cli_case cases[] = {
        {"utf8_to_big5", {"-f", "UTF-8", "-t", "BIG5"}, "E4 B8 80 41", "A4 40 41", "", 0},
        {"dash_is_standard_input", {"-f", "UTF-8", "-t", "BIG5", "-"}, "E4 B8 80", "A4 40", "", 0},
        {"long_options", {"--from-code=UTF-8", "--to-code=BIG5"}, "E4 B8 80", "A4 40", "", 0},
        {"names_any_case_and_aliases", {"-f", "utf8", "-t", "big-5"}, "E4 B8 80", "A4 40", "", 0},
        {"big5_to_utf8", {"-f", "BIG5", "-t", "UTF-8"}, "A4 40 41", "E4 B8 80 41", "", 0},
        {"big5_to_ucs4be", {"-f", "BIG5", "-t", "UCS-4BE"}, "A4 40", "00 00 4E 00", "", 0},
        {"ucs4be_to_big5", {"-f", "UCS-4BE", "-t", "BIG5"}, "00 00 4E 00", "A4 40", "", 0},
        {"empty_input", {"-f", "UTF-8", "-t", "BIG5"}, "", "", "", 0},

        {"unrepresentable_replaced", {"-f", "UTF-8", "-t", "BIG5"}, "C3 A9 41", "3F 41", "", 0},
        {"unrepresentable_subst",
         {"-f", "UTF-8", "-t", "BIG5", "--unrepresentable=subst"},
         "C3 A9",
         "3F",
         "",
         0},
        {"unrepresentable_drop",
         {"-f", "UTF-8", "-t", "BIG5", "--unrepresentable=drop"},
         "C3 A9 41",
         "41",
         "",
         0},
        {"unrepresentable_hex",
         {"-f", "UTF-8", "-t", "BIG5", "--unrepresentable=hex"},
         "C3 A9",
         "4E 49 2D 2D 43 33 4E 49 2D 2D 41 39",
         "",
         0},
        // No transliteration library on this machine: the replacement.
        {"unrepresentable_translit",
         {"-f", "UTF-8", "-t", "BIG5", "--unrepresentable=translit"},
         "C3 A9",
         "3F",
         "",
         0},
        {"illegal_drop", {"-f", "UTF-8", "-t", "BIG5", "--illegal=drop"}, "FF 41", "41", "", 0},
        {"illegal_subst",
         {"-f", "UTF-8", "-t", "BIG5", "--illegal=subst"},
         "FF 41",
         "3F 41",
         "",
         0},
        {"illegal_hex",
         {"-f", "UTF-8", "-t", "BIG5", "--illegal=hex"},
         "FF 41",
         "49 4C 2D 2D 46 46 41",
         "",
         0},
        {"c_drops_both", {"-c", "-f", "UTF-8", "-t", "BIG5"}, "C3 A9 FF 41", "41", "", 0},
        {"later_option_wins",
         {"-c", "--illegal=fail", "-f", "UTF-8", "-t", "BIG5"},
         "C3 A9 FF",
         "",
         std::string(STDIN_CANNOT) + "illegal input at byte offset 2\n",
         1},
        {"unhex_restores",
         {"-f", "BIG5", "-t", "UTF-8", "--unhex=illegal,unrepresentable"},
         "61 49 4C 2D 2D 46 46 62",
         "61 FF 62",
         "",
         0},
        {"verbose_count",
         {"-f", "UTF-8", "-t", "BIG5", "--verbose"},
         "C3 A9 41 F0 9F 98 80",
         "3F 41 3F",
         "icvconv: 6 input bytes were unrepresentable in BIG5\n",
         0},
        {"verbose_nothing_lost",
         {"--verbose", "-f", "UTF-8", "-t", "BIG5"},
         "41",
         "41",
         "icvconv: 0 input bytes were unrepresentable in BIG5\n",
         0},

        {"illegal_at_offset",
         {"-f", "UTF-8", "-t", "BIG5"},
         "41 42 E4 B8 80 FF 43",
         "41 42 A4 40",
         std::string(STDIN_CANNOT) + "illegal input at byte offset 5\n",
         1},
        {"illegal_big5_pair",
         {"-f", "BIG5", "-t", "UTF-8"},
         "41 A4 0A",
         "41",
         std::string(STDIN_CANNOT) + "illegal input at byte offset 1\n",
         1},
        {"incomplete_at_end",
         {"-f", "UTF-8", "-t", "BIG5"},
         "41 E4 B8",
         "41",
         std::string(STDIN_CANNOT) + "incomplete character at end of input (byte offset 1)\n",
         1},
        {"incomplete_ucs4",
         {"-f", "UCS-4BE", "-t", "BIG5"},
         "00 00 00 41 00 00",
         "41",
         std::string(STDIN_CANNOT) + "incomplete character at end of input (byte offset 4)\n",
         1},
        {"unknown_pair",
         {"-f", "UTF-8", "-t", "KLINGON"},
         "41",
         "",
         "icvconv: no conversion from UTF-8 to KLINGON: no module UTF-8%KLINGON.so in {dir}\n",
         1},
        {"not_utf32",
         {"-f", "UTF-32BE", "-t", "BIG5"},
         "",
         "",
         "icvconv: no conversion from UTF-32BE to BIG5: no module UTF-32BE%BIG5.so in {dir}\n",
         1},
        {"bad_name",
         {"-f", "../UTF-8", "-t", "BIG5"},
         "",
         "",
         "icvconv: invalid source code-set name \"../UTF-8\": a name is 1 to 63 letters, "
         "digits, '-', '_' or '.', and does not start with '.'\n",
         1},
        {"other_module_dir",
         {"--module-dir={tmp}", "-f", "UTF-8", "-t", "BIG5"},
         "",
         "",
         "icvconv: no conversion from UTF-8 to BIG5: no module UTF-8%BIG5.so in {tmp}\n",
         1},

        {"unknown_long_option",
         {"--frobnicate"},
         "",
         "",
         std::string("icvconv: unknown option '--frobnicate'\n") + TRY_HELP,
         2},
        {"unknown_short_option",
         {"-x", "-f", "UTF-8", "-t", "BIG5"},
         "",
         "",
         std::string("icvconv: unknown option '-x'\n") + TRY_HELP,
         2},
        {"missing_value",
         {"-f", "UTF-8", "-t"},
         "",
         "",
         std::string("icvconv: option '-t' needs a value\n") + TRY_HELP,
         2},
        {"missing_to",
         {"-f", "UTF-8"},
         "",
         "",
         std::string("icvconv: both -f FROM and -t TO are needed\n") + TRY_HELP,
         2},
        {"bad_illegal_value",
         {"-f", "UTF-8", "-t", "BIG5", "--illegal=ignore"},
         "",
         "",
         std::string("icvconv: --illegal takes fail, drop, subst or hex, not 'ignore'\n") +
             TRY_HELP,
         2},
        {"bad_unrepresentable_value",
         {"-f", "UTF-8", "-t", "BIG5", "--unrepresentable=fail"},
         "",
         "",
         std::string(
             "icvconv: --unrepresentable takes subst, drop, hex or translit, not 'fail'\n") +
             TRY_HELP,
         2},
        {"bad_unhex_value",
         {"-f", "UTF-8", "-t", "BIG5", "--unhex=illegal,"},
         "",
         "",
         std::string("icvconv: --unhex takes illegal, unrepresentable or both, separated by a "
                     "comma, not 'illegal,'\n") +
             TRY_HELP,
         2},
        {"list",
         {"-l"},
         "",
         "42 49 47 35 20 2D 3E 20 55 43 53 2D 34 42 45 0A" // BIG5 -> UCS-4BE
         "42 49 47 35 20 2D 3E 20 55 54 46 2D 38 0A"       // BIG5 -> UTF-8
         "55 43 53 2D 34 42 45 20 2D 3E 20 42 49 47 35 0A" // UCS-4BE -> BIG5
         "55 54 46 2D 38 20 2D 3E 20 42 49 47 35 0A",      // UTF-8 -> BIG5
         "",
         0},
        {"list_missing_dir",
         {"-l", "--module-dir={tmp}/none"},
         "",
         "",
         "icvconv: cannot read the module directory {tmp}/none: No such file or directory\n",
         1},
    };
    for (const cli_case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = icvconv(c.args, test::bytes(c.in));
        // Both sides are turned into hex so that a mismatch prints readable bytes.
        EXPECT_EQ(test::hex(r.out), test::hex(test::bytes(c.out)));
        EXPECT_EQ(r.err, expand(c.err));
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(Cli, HelpAndVersion)
{
    auto r = icvconv({"--help"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the start, so this tests that the help begins with
    // the usage line.
    EXPECT_EQ(r.out.rfind("Usage: icvconv -f FROM -t TO", 0), 0u) << r.out;
    for (const char *opt :
         {"--illegal=fail|drop|subst|hex", "--unrepresentable=subst|drop|hex|translit",
          "--unhex=illegal,unrepresentable", "-o, --output", "-l, --list", "-c", "--verbose",
          "--version"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
    r = icvconv({"--version"});
    EXPECT_EQ(r.status, 0);
    // The newline belongs to the search text, so the directory must end the line and not merely be
    // the beginning of a longer path.
    EXPECT_NE(r.out.find(std::string("module directory: ") + ICV_MODULE_DIR + "\n"),
              std::string::npos)
        << r.out;
}

TEST(Cli, FilesInTurnAndOutputFile)
{
    const std::string a = file("a", test::bytes("E4 B8 80"));
    const std::string b = file("b", test::bytes("41"));
    // The "-" between two files puts standard input in its place in the order: A4 40 from a, 42
    // from standard input, 41 from b.
    auto r = icvconv({"-f", "UTF-8", "-t", "BIG5", a, "-", b}, test::bytes("42"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test::hex(r.out), "A4 40 42 41");

    const std::string out = (tmp() / "out").string();
    // The new output is three bytes long. If the file were not truncated, the tail of the old
    // content would show up in the comparison.
    file("out", "old content, longer than the new");
    r = icvconv({"-f", "UTF-8", "-t", "BIG5", "-o", out, a, b});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::hex(slurp(out)), "A4 40 41");

    // The parent directory "no" does not exist, so opening the output fails and the message names
    // the output path.
    r = icvconv({"-f", "UTF-8", "-t", "BIG5", "-o", (tmp() / "no" / "out").string(), a});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, expand("icvconv: {tmp}/no/out: cannot open: No such file or directory\n"));
}

// A failure stops at the file where it happens; what came before is written.
TEST(Cli, FailuresNameTheFile)
{
    const std::string a = file("a", test::bytes("E4 B8 80"));
    const std::string b = file("b", test::bytes("41"));
    const std::string bad = file("bad", test::bytes("41 42 43 80 44"));
    // b comes after the missing file, so its 41 must not appear in the output, while the A4 40
    // from a must.
    auto r = icvconv({"-f", "UTF-8", "-t", "BIG5", a, "{tmp}/nosuch", b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(test::hex(r.out), "A4 40");
    EXPECT_EQ(r.err, expand("icvconv: {tmp}/nosuch: cannot open: No such file or directory\n"));

    // The offset is counted within the file: 80 is at 3 in bad, although the three bytes of a were
    // read before it. The three characters ahead of it are still written.
    r = icvconv({"-f", "UTF-8", "-t", "BIG5", a, bad, b});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(test::hex(r.out), "A4 40 41 42 43");
    EXPECT_EQ(r.err,
              expand("icvconv: {tmp}/bad: cannot convert: illegal input at byte offset 3\n"));

    // A file that ends inside a character does not lend it to the next file.
    const std::string cut = file("cut", test::bytes("41 E4 B8"));
    // Joined, E4 B8 and 80 would be one valid character. The run must instead fail at the end of
    // cut, with the offset where the unfinished character starts, and never reach rest.
    const std::string rest = file("rest", test::bytes("80"));
    r = icvconv({"-f", "UTF-8", "-t", "BIG5", cut, rest});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(test::hex(r.out), "41");
    EXPECT_EQ(r.err, expand("icvconv: {tmp}/cut: cannot convert: incomplete character at end of "
                            "input (byte offset 1)\n"));
}

// The example text through a shell pipeline and back: only the characters BIG5 lacks change.
TEST(Cli, ExampleThroughAPipeline)
{
    const std::string example = slurp(ICV_EXAMPLE);
    // slurp returns an empty string for a missing file, and the comparison at the end would then
    // say nothing about the conversion.
    ASSERT_FALSE(example.empty());
    // The shell parses this line, so the program path must contain no spaces and the quoted
    // example path no single quote.
    const std::string cmd = std::string(ICVCONV_PATH) + " -f UTF-8 -t BIG5 < '" + ICV_EXAMPLE +
                            "' | " + ICVCONV_PATH + " -f BIG5 -t UTF-8";
    // No input is supplied from here, since the shell opens the example itself. The exit status is
    // that of the second command only; a failure of the first shows in the error output or in the
    // text.
    const auto r = test::run_process({"/bin/sh", "-c", cmd}, nullptr);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string expected = example;
    // Each of these characters takes four bytes in UTF-8 and comes back as a single question mark.
    for (const char *missing : {"\xF0\x9F\x8D\xB5", "\xF0\xA0\xAE\xB7"}) // U+1F375, U+20BB7
        for (size_t at; (at = expected.find(missing)) != std::string::npos;)
            expected.replace(at, 4, "?");
    // Makes sure the example holds at least one character that BIG5 lacks; otherwise the
    // replacement would go untested.
    EXPECT_NE(expected, example);
    EXPECT_TRUE(r.out == expected) << r.out;
}

// A repeated text whose characters keep falling across the buffer ends: 15 bytes of UTF-8
// (中 文 A B C ， é and a newline) that become 11 bytes of BIG5, é not among them.
const std::string UNIT_IN = test::bytes("E4 B8 AD E6 96 87 41 42 43 EF BC 8C C3 A9 0A");
// The output is 2 + 2 + 3 + 2 + 1 + 1 = 11 bytes, the 3F standing for é. A 64 KiB buffer leaves a
// remainder of 1 when divided by 15, so with full buffers the cut moves one byte further into the
// text each time.
const std::string UNIT_OUT = test::bytes("A4 A4 A4 E5 41 42 43 A1 41 3F 0A");

// Makes the input and checks the output piece by piece, so the test process holds neither as a
// whole. The counters run through one process, so each run needs a fresh object.
struct repeated {
    size_t units;
    size_t sent = 0;       // input bytes produced
    size_t received = 0;   // output bytes seen
    bool output_ok = true; // every output byte as expected

    size_t produce(char *buf, size_t len)
    {
        // The position in the text follows from sent alone, so a call may stop in the middle of a
        // character and the next one goes on from there. Once everything is sent it returns 0,
        // which ends the input.
        const size_t total = units * UNIT_IN.size();
        size_t n = 0;
        for (; n < len && sent < total; ++n, ++sent)
            buf[n] = UNIT_IN[sent % UNIT_IN.size()];
        return n;
    }
    void consume(const char *buf, size_t len)
    {
        // Output may arrive in pieces of any size. One wrong byte leaves output_ok false for good,
        // but output that is too short goes unnoticed here, so tests that care compare received as
        // well.
        for (size_t i = 0; i < len; ++i, ++received)
            output_ok = output_ok && buf[i] == UNIT_OUT[received % UNIT_OUT.size()];
    }
};

// The callbacks keep the pointer, so rep has to live until the process has finished; its counters
// are read by the caller afterwards. Arguments in extra are passed on without expanding
// placeholders.
test::run_result run_repeated(repeated *rep, std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {ICVCONV_PATH, "-f", "UTF-8", "-t", "BIG5"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::run_process(
        args, [rep](char *buf, size_t len) { return rep->produce(buf, len); },
        [rep](const char *buf, size_t len) { rep->consume(buf, len); });
}

// 32 MiB of input, 512 times the input buffer, take no more memory than 15 bytes do.
TEST(Cli, MemoryDoesNotGrowWithTheInput)
{
    // One unit gives the baseline: what the program and its libraries need regardless of the
    // input.
    repeated small{1};
    const auto base = run_repeated(&small);
    ASSERT_EQ(base.status, 0);

    // The division rounds down to 2236962 whole units, two bytes short of 32 MiB, so the input
    // ends on a character boundary.
    repeated large{32 * 1024 * 1024 / UNIT_IN.size()};
    const auto r = run_repeated(&large);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Catches output that is cut short or too long, which the byte-by-byte check cannot see.
    EXPECT_EQ(large.received, large.units * UNIT_OUT.size());
    EXPECT_TRUE(large.output_ok);
    // The peak includes what the test process had resident when it started the child.
    EXPECT_LT(r.max_rss_kb, base.max_rss_kb + 8 * 1024)
        << "peak " << r.max_rss_kb << " KiB, for a tiny input " << base.max_rss_kb << " KiB";
}

// The count of unrepresentable bytes is exact however the input is cut into calls.
TEST(Cli, VerboseCountsAcrossBufferEnds)
{
    repeated rep{300000}; // about 4.3 MiB
    const auto r = run_repeated(&rep, {"--verbose"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(rep.output_ok);
    // Each unit holds one é of two bytes, so 300000 units must give 600000. A character whose two
    // bytes arrive in different reads must still count as 2, neither lost nor counted again.
    EXPECT_EQ(r.err, "icvconv: " + std::to_string(2 * rep.units) +
                         " input bytes were unrepresentable in BIG5\n");
}

} // namespace
