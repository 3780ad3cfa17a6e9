// The framework library: which names it accepts, that no name reaches a file outside the
// module directory, how names are matched, which modules it refuses, the listing, the
// default directory, and that calls reach the module unchanged.
#include "framework/icvfw.h"
#include "generic_iconv/icv.h"
#include "tests/test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The framework's constants are the modules' values.
static_assert(ICVFW_SKIP_NUL == BHV_SKIP_NUL && ICVFW_SUBST_ILLEGAL == BHV_SUBST_ILLEGAL &&
              ICVFW_DROP_ILLEGAL == BHV_DROP_ILLEGAL && ICVFW_HEX_ILLEGAL == BHV_HEX_ILLEGAL &&
              ICVFW_UNHEX_ILLEGAL == BHV_UNHEX_ILLEGAL && ICVFW_DROP_NON_ID == BHV_DROP_NON_ID &&
              ICVFW_HEX_NON_ID == BHV_HEX_NON_ID && ICVFW_UNHEX_NON_ID == BHV_UNHEX_NON_ID &&
              ICVFW_TRANSLIT_NON_ID == BHV_TRANSLIT_NON_ID);
// A mismatch stops the build, so a caller's request number cannot come to mean a different request
// inside a module.
static_assert(ICVFW_CTL_GET_BEHAVIOR == CTL_GET_BEHAVIOR && ICVFW_CTL_GET_DROP == CTL_GET_DROP &&
              ICVFW_CTL_GET_TRANSLIT == CTL_GET_TRANSLIT &&
              ICVFW_CTL_SET_BEHAVIOR == CTL_SET_BEHAVIOR && ICVFW_CTL_SET_DROP == CTL_SET_DROP &&
              ICVFW_CTL_SET_TRANSLIT == CTL_SET_TRANSLIT &&
              ICVFW_CTL_GET_TRIVIAL == CTL_GET_TRIVIAL);
static_assert(ICVFW_MODULE_VERSION == ICV_LIB_VERSION);

// A fresh directory in the build tree, removed at the end of the test.
struct temp_dir {
    // Set once the directory exists; the destructor deletes whatever it names, contents included.
    fs::path path;
    temp_dir()
    {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // string and its parent directory has to exist before the call.
        std::string tmpl = std::string(FRAMEWORK_TMP_DIR) + "/fw.XXXXXX";
        fs::create_directories(FRAMEWORK_TMP_DIR);
        EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
        path = tmpl;
    }
    ~temp_dir() { fs::remove_all(path); }
};

// Creates a small text file, which dlopen refuses because it is not a shared object. The listing
// test needs only the file's name. The parent directory must already exist.
void touch(const fs::path &p)
{
    std::ofstream(p) << "not a module\n";
}

std::string fake(const char *name)
{
    return std::string(FAKE_MODULE_DIR) + "/" + name;
}

TEST(Framework, NameRules)
{
    // ICVFW_NAME_MAX is inclusive: a name of that length passes and one more character fails. A
    // leading dash is accepted but a leading dot is not. The percent sign is refused because it
    // separates the two names in a module's file name.
    const std::pair<std::string, int> cases[] = {
        {"UTF-8", 1},
        {"zh_TW.BIG5", 1},
        {"-x", 1},
        {"a", 1},
        {std::string(ICVFW_NAME_MAX, 'A'), 1},
        {std::string(ICVFW_NAME_MAX + 1, 'A'), 0},
        {"", 0},
        {".", 0},
        {"..", 0},
        {".hidden", 0},
        {"a/b", 0},
        {"/etc", 0},
        {"a\\b", 0},
        {"a%b", 0},
        {"a b", 0},
        {"a\n", 0},
        {"a*", 0},
        {"\xC3\x9CTF-8", 0},
    };
    for (const auto &[name, valid] : cases) {
        // Hex keeps the newline and the non-ASCII bytes readable in a failure message.
        SCOPED_TRACE(test::hex(name));
        EXPECT_EQ(icvfw_valid_name(name.c_str()), valid);
    }
    EXPECT_EQ(icvfw_valid_name(nullptr), 0);
}

// Names that would lead out of the module directory, were they put into a path, are
// refused, and the module waiting outside it is never loaded.
TEST(Framework, NoNameLeavesTheModuleDirectory)
{
    temp_dir t;
    const fs::path mods = t.path / "mods";
    fs::create_directories(mods / "sub");
    // The decoys are copies of a module that opens successfully, so a name that did reach one
    // would give a handle and fail the test. This one sits one level above mods, where
    // "../UCS-4BE" and "BIG5" would lead if simply joined as FROM%TO.so.
    const fs::path outside = t.path / "UCS-4BE%BIG5.so";
    fs::copy_file(fake("FAKE%OK.so"), outside);
    // The file that "sub/A" and "B" would name if a slash were let through.
    fs::copy_file(fake("FAKE%OK.so"), mods / "sub" / "A%B.so");
    fs::copy_file(fake("FAKE%OK.so"), mods / "IN%OK.so");

    const std::string abs = t.path.string() + "/UCS-4BE";
    const std::pair<std::string, std::string> cases[] = {
        {"../UCS-4BE", "BIG5"},
        {"UCS-4BE", "BIG5.so/../../UCS-4BE%BIG5"},
        {"..", "UCS-4BE%BIG5"},
        {abs, "BIG5"},
        {"sub/A", "B"},
        {".", "."},
        {"", "OK"},
        {"IN", ""},
        {"IN%OK", "x"},
        {"IN", "OK.so"},     // valid, but there is no IN%OK.so.so
        {"UCS-4BE", "BIG5"}, // valid, but its module is not in the directory
    };
    for (const auto &[from, to] : cases) {
        SCOPED_TRACE(from + " -> " + to);
        icvfw_error err;
        errno = 0;
        EXPECT_EQ(icvfw_open(from.c_str(), to.c_str(), 0, mods.c_str(), &err), nullptr);
        EXPECT_EQ(errno, EINVAL);
        // Both kinds of refusal set EINVAL, so only the status tells them apart. The last two
        // pairs pass the name check and must end as ICVFW_NO_PAIR; the others must be stopped as
        // ICVFW_BAD_NAME.
        const bool valid = icvfw_valid_name(from.c_str()) && icvfw_valid_name(to.c_str());
        EXPECT_EQ(err.status, valid ? ICVFW_NO_PAIR : ICVFW_BAD_NAME) << err.message;
    }
    // RTLD_NOLOAD loads nothing and returns a handle only for a library that is already resident,
    // so null here means none of the calls above left the outside module loaded.
    EXPECT_EQ(dlopen(outside.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

    // The same directory does serve the module that is in it.
    icvfw_conv *cd = icvfw_open("in", "ok", 0, mods.c_str(), nullptr);
    // Shows that the refusals came from the names and not from an unusable directory. The
    // lower-case names also have to find IN%OK.so.
    EXPECT_NE(cd, nullptr);
    icvfw_close(cd);
}

TEST(Framework, NamesMatchWithoutCaseAndWithAliases)
{
    struct row {
        const char *from, *to;
        std::string in;
        std::string out; // empty: no such pair
    };
    // One character serves every direction: U+4E00 is A4 40 in BIG5 and E4 B8 80 in UTF-8. The
    // last three rows are names close to an installed one that must not be taken as its alias.
    const row rows[] = {
        {"UCS-4BE", "BIG5", test::bytes("00 00 4E 00"), test::bytes("A4 40")},
        {"ucs-4be", "big5", test::bytes("00 00 4E 00"), test::bytes("A4 40")},
        {"Ucs4Be", "BIG-5", test::bytes("00 00 4E 00"), test::bytes("A4 40")},
        {"utf8", "Big5", test::bytes("E4 B8 80"), test::bytes("A4 40")},
        {"big-5", "UTF8", test::bytes("A4 40"), test::bytes("E4 B8 80")},
        {"BIG5", "ucs4be", test::bytes("A4 40"), test::bytes("00 00 4E 00")},
        {"UTF-32BE", "BIG5", "", ""},
        {"UCS-4", "BIG5", "", ""},
        {"UTF-16", "BIG5", "", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
        icvfw_error err;
        char out[16];
        // Both counts are updated by the call: in_left becomes the input not read and out_left the
        // room not used.
        size_t in_left = r.in.size(), out_left = sizeof out;
        const size_t res = icvfw_iconvstr(r.from, r.to, 0, ICV_MODULE_DIR, r.in.data(), &in_left,
                                          out, &out_left, &err);
        if (r.out.empty()) {
            EXPECT_EQ(res, test::FAIL);
            EXPECT_EQ(err.status, ICVFW_NO_PAIR) << err.message;
            continue;
        }
        EXPECT_EQ(res, 0u) << err.message;
        EXPECT_EQ(in_left, 0u);
        // The bytes written are the room minus what is left of it: for A4 40, 16 - 14 = 2.
        EXPECT_EQ(test::hex(std::string(out, sizeof out - out_left)), test::hex(r.out));
    }
}

TEST(Framework, RefusesWhatIsNotAModuleOfItsVersion)
{
    struct row {
        const char *to;
        // The status tells the refusals apart, since several of them share the errno value
        // ELIBBAD.
        icvfw_status status;
        int err;
        // Looked for as a substring; the empty text of the OK row matches whatever message is
        // there.
        const char *says; // part of the message
    };
    const row rows[] = {
        {"OK", ICVFW_OK, 0, ""},
        {"V2", ICVFW_BAD_VERSION, ELIBBAD, "implements module interface version 2"},
        {"NOVER", ICVFW_NOT_MODULE, ELIBBAD, "has no _lib_version"},
        {"NOCTL", ICVFW_MISSING_ENTRY, ELIBBAD, "lacks the entry point _icv_iconvctl"},
        {"FAILOPEN", ICVFW_OPEN_FAILED, ENOMEM, "FAKE%FAILOPEN.so cannot open the conversion"},
        {"JUNK", ICVFW_LOAD_FAILED, ELIBBAD, "cannot load"},
    };
    temp_dir t;
    // Works on a copy so that the junk file can be added without changing the directory of fake
    // modules that other tests read.
    fs::copy(FAKE_MODULE_DIR, t.path);
    touch(t.path / "FAKE%JUNK.so");
    for (const row &r : rows) {
        SCOPED_TRACE(r.to);
        icvfw_error err;
        errno = 0;
        icvfw_conv *cd = icvfw_open("FAKE", r.to, 0, t.path.c_str(), &err);
        // err has no initial value, so the OK row also requires a successful open to fill in the
        // status.
        EXPECT_EQ(err.status, r.status) << err.message;
        EXPECT_NE(std::string(err.message).find(r.says), std::string::npos) << err.message;
        if (r.status == ICVFW_OK) {
            EXPECT_NE(cd, nullptr);
            EXPECT_EQ(icvfw_close(cd), 0);
            continue;
        }
        EXPECT_EQ(cd, nullptr);
        EXPECT_EQ(errno, r.err);
        if (r.status == ICVFW_OPEN_FAILED)
            continue; // a one-shot conversion opens inside the module
        // A one-shot conversion is refused the same way.
        size_t in_left = 1, out_left = 1;
        char out[1];
        EXPECT_EQ(
            icvfw_iconvstr("FAKE", r.to, 0, t.path.c_str(), "A", &in_left, out, &out_left, &err),
            test::FAIL);
        EXPECT_EQ(err.status, r.status);
    }
}

using pair_list = std::vector<std::pair<std::string, std::string>>;

// Callback for icvfw_list. ctx must point to a pair_list; the names are copied into strings, so
// the list does not depend on the caller's buffers. Returning 0 lets the listing go on.
int collect(const char *from, const char *to, void *ctx)
{
    static_cast<pair_list *>(ctx)->emplace_back(from, to);
    return 0;
}

TEST(Framework, ListsTheInstalledPairs)
{
    pair_list pairs;
    icvfw_error err;
    EXPECT_EQ(icvfw_list(ICV_MODULE_DIR, collect, &pairs, &err), 0);
    // Comparing vectors checks the order too, so the listing has to come back sorted and not in
    // whatever order the directory yields.
    EXPECT_EQ(pairs,
              (pair_list{
                  {"BIG5", "UCS-4BE"}, {"BIG5", "UTF-8"}, {"UCS-4BE", "BIG5"}, {"UTF-8", "BIG5"}}));

    // Only files named FROM%TO.so with acceptable names count; nothing is loaded.
    temp_dir t;
    for (const char *f : {"b%a.so", "A%B.so", "README", "x.so", ".A%B.so", "A%B.so.1", "A%.so",
                          "%B.so", "A%B%C.so", "A%.B.so"})
        touch(t.path / f);
    // A directory with a fitting name is listed as well, which shows that the listing goes by the
    // name alone.
    fs::create_directories(t.path / "C%D.so" / "x");
    // collect appends, so the pairs of the first listing have to go.
    pairs.clear();
    EXPECT_EQ(icvfw_list(t.path.c_str(), collect, &pairs, &err), 0);
    // Upper case sorts before lower case, so "b" comes after "C" although its file was created
    // first.
    EXPECT_EQ(pairs, (pair_list{{"A", "B"}, {"C", "D"}, {"b", "a"}}));

    // The function can stop the listing.
    auto first_only = [](const char *, const char *, void *) { return 7; };
    // A nonzero value from the callback is handed back as the result of the listing. This callback
    // ignores its context, so null will do.
    EXPECT_EQ(icvfw_list(t.path.c_str(), first_only, nullptr, &err), 7);

    errno = 0;
    EXPECT_EQ(icvfw_list((t.path / "none").c_str(), collect, &pairs, &err), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(err.status, ICVFW_BAD_DIR);
}

// This test program uses the library in the build tree, which looks in the build tree.
TEST(Framework, DefaultDirectoryIsTheBuildTreesModules)
{
    // canonical resolves symbolic links and dot segments, so two spellings of the same directory
    // compare equal.
    EXPECT_EQ(fs::canonical(icvfw_default_module_dir()), fs::canonical(ICV_MODULE_DIR));
    // A null directory selects the default one, and the error argument may be null too.
    icvfw_conv *cd = icvfw_open("UTF-8", "BIG5", 0, nullptr, nullptr);
    EXPECT_NE(cd, nullptr);
    icvfw_close(cd);
}

TEST(Framework, ForwardsCallsUnchanged)
{
    icvfw_error err;
    icvfw_conv *cd =
        icvfw_open("UCS-4BE", "BIG5", ICVFW_TRANSLIT_NON_ID | 0x0008, ICV_MODULE_DIR, &err);
    ASSERT_NE(cd, nullptr) << err.message;
    int v = 0;
    EXPECT_EQ(icvfw_iconvctl(cd, ICVFW_CTL_GET_BEHAVIOR, &v), 0);
    // 0x0008 belongs to no named behaviour. Reading back 0x4008 shows that the flags were not
    // filtered on the way.
    EXPECT_EQ(v, ICVFW_TRANSLIT_NON_ID | 0x0008);
    v = 1;
    EXPECT_EQ(icvfw_iconvctl(cd, ICVFW_CTL_SET_DROP, &v), 0);
    EXPECT_EQ(icvfw_iconvctl(cd, 99, &v), -1);
    EXPECT_EQ(errno, ENOTSUP);

    // Dropping now: U+00E9 vanishes but is counted; a cut character waits for its rest.
    auto c = test::convert(icvfw_iconv, cd, test::bytes("00 00 4E 00 00 00 00 E9 00 00"), 16);
    // Ten bytes hold two whole characters and the first half of a third. U+4E00 is written, U+00E9
    // is dropped, and the last two bytes stay unread with EINVAL.
    EXPECT_EQ(c.result, test::FAIL);
    EXPECT_EQ(c.err, EINVAL);
    EXPECT_EQ(test::hex(c.out), "A4 40");
    EXPECT_EQ(c.in_left, 2u);
    // The two unread bytes are passed again in front of their rest. The result of 4 is the size of
    // the dropped U+00E9 in the input.
    c = test::convert(icvfw_iconv, cd, test::bytes("00 00 00 E9 00 00 00 41"), 16);
    EXPECT_EQ(c.result, 4u);
    EXPECT_EQ(test::hex(c.out), "41");
    EXPECT_EQ(test::flush(icvfw_iconv, cd, 4).result, 0u);
    EXPECT_EQ(icvfw_close(cd), 0);

    // The one-shot conversion with its own flags.
    const std::string in = test::bytes("00 00 00 41 00 00");
    char out[8];
    size_t in_left = in.size(), out_left = sizeof out;
    EXPECT_EQ(icvfw_iconvstr("UCS-4BE", "BIG5", ICVFW_SUBST_ILLEGAL, ICV_MODULE_DIR, in.data(),
                             &in_left, out, &out_left, &err),
              0u);
    // 41 is the whole character; the two bytes after it are an incomplete one, which
    // ICVFW_SUBST_ILLEGAL turns into a single question mark, 3F.
    EXPECT_EQ(test::hex(std::string(out, sizeof out - out_left)), "41 3F");

    errno = 0;
    // A null handle is reported through errno and the return value, even when the other arguments
    // are null as well.
    EXPECT_EQ(icvfw_iconv(nullptr, nullptr, nullptr, nullptr, nullptr), test::FAIL);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(icvfw_iconvctl(nullptr, ICVFW_CTL_GET_BEHAVIOR, &v), -1);
    EXPECT_EQ(icvfw_close(nullptr), -1);
}

} // namespace
