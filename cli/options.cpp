// Parsing icvconv's command line: options in the manner of iconv(1), and a long option for
// each behaviour flag. A later option overrides an earlier one for the same choice.
#include "options.h"

#include "icvfw.h"

#include <getopt.h>
#include <stdio.h>
#include <string.h>

namespace cli {

// Turns argv into an options struct and reports the first mistake it meets. getopt_long splits the
// arguments; words that name a behaviour are looked up in small tables of word and flags, and the
// result is stored in a separate field for illegal input, unrepresentable characters and unhexing.
// behaviour_flags joins these fields once parsing is done. The strings in the struct point into
// argv, which must therefore outlive it.
const char USAGE[] =
    "Usage: icvconv -f FROM -t TO [OPTION...] [FILE...]\n"
    "       icvconv -l\n"
    "Converts the FILEs (standard input when there is none, or for '-') from the code set\n"
    "FROM to the code set TO.\n"
    "\n"
    "  -f, --from-code=NAME   code set of the input\n"
    "  -t, --to-code=NAME     code set of the output\n"
    "  -o, --output=FILE      write to FILE instead of standard output\n"
    "  -c                     drop what cannot be converted\n"
    "                         (--illegal=drop --unrepresentable=drop)\n"
    "      --illegal=fail|drop|subst|hex\n"
    "                         illegal input: stop with an error (default), drop it,\n"
    "                         replace it, or write it as IL--XX escapes\n"
    "      --unrepresentable=subst|drop|hex|translit\n"
    "                         characters TO lacks: replace them (default), drop them,\n"
    "                         write them as NI--XX escapes, or transliterate them\n"
    "      --unhex=illegal,unrepresentable\n"
    "                         turn IL--XX and/or NI--XX escapes in the input back into bytes\n"
    "  -l, --list             list the installed conversions\n"
    "      --module-dir=DIR   look for conversion modules in DIR\n"
    "      --verbose          report how many input bytes were unrepresentable\n"
    "      --help             show this help\n"
    "      --version          show the version and the module directory\n"
    "\n"
    "Exit status: 0 when everything was converted, 1 when a conversion, a file or the\n"
    "output failed, 2 for a wrong command line.\n";

namespace {

// Values for options without a short letter start at 256, above every unsigned char value, so none
// can equal a letter such as 'f' in the switch.
enum long_only {
    OPT_ILLEGAL = 256,
    OPT_UNREPRESENTABLE,
    OPT_UNHEX,
    OPT_MODULE_DIR,
    OPT_VERBOSE,
    OPT_HELP,
    OPT_VERSION,
};

// Entries with a letter return that letter, so --from-code and -f share one case. The null third
// member makes getopt_long return the value instead of storing it, and the zeroed entry ends the
// table.
const option LONG_OPTIONS[] = {
    {"from-code", required_argument, nullptr, 'f'},
    {"to-code", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"list", no_argument, nullptr, 'l'},
    {"illegal", required_argument, nullptr, OPT_ILLEGAL},
    {"unrepresentable", required_argument, nullptr, OPT_UNREPRESENTABLE},
    {"unhex", required_argument, nullptr, OPT_UNHEX},
    {"module-dir", required_argument, nullptr, OPT_MODULE_DIR},
    {"verbose", no_argument, nullptr, OPT_VERBOSE},
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

struct choice {
    const char *word;
    int flags;
};

// "fail" has no flag of its own; choosing it stores 0, which also undoes an earlier choice: '-c
// --illegal=fail' stops at illegal input again but still drops unrepresentable characters.
constexpr choice ILLEGAL_CHOICES[] = {
    {"fail", 0},
    {"drop", ICVFW_DROP_ILLEGAL},
    {"subst", ICVFW_SUBST_ILLEGAL},
    {"hex", ICVFW_HEX_ILLEGAL},
};

constexpr choice UNREPRESENTABLE_CHOICES[] = {
    {"subst", 0},
    {"drop", ICVFW_DROP_NON_ID},
    {"hex", ICVFW_HEX_NON_ID},
    {"translit", ICVFW_TRANSLIT_NON_ID},
};

constexpr choice UNHEX_CHOICES[] = {
    {"illegal", ICVFW_UNHEX_ILLEGAL},
    {"unrepresentable", ICVFW_UNHEX_NON_ID},
};

// fmt is used as a printf format and must contain exactly one %s, for arg.
void usage_error(const char *fmt, const char *arg)
{
    fputs("icvconv: ", stderr);
    fprintf(stderr, fmt, arg);
    fputs("\nTry 'icvconv --help' for more information.\n", stderr);
}

// The word is given by pointer and length because it may be an item inside a longer list, with no
// NUL after it. Comparing lengths first demands a full match: "dro" does not select "drop". *flags
// is left alone when nothing matches.
template <size_t N> bool pick(const choice (&choices)[N], const char *word, size_t len, int *flags)
{
    for (const choice &c : choices)
        if (strlen(c.word) == len && strncmp(c.word, word, len) == 0) {
            *flags = c.flags;
            return true;
        }
    return false;
}

// A comma-separated list of choices, each adding its flags.
template <size_t N> bool pick_list(const choice (&choices)[N], const char *list, int *flags)
{
    // Flags are gathered here and stored only after the whole list is accepted, so a bad item
    // leaves *flags unchanged. The store replaces the old value: of two --unhex options the last
    // one counts, while both items within one list are kept.
    int all = 0;
    for (const char *p = list;;) {
        const char *comma = strchr(p, ',');
        // For "illegal,unrepresentable" the first item has length 7, up to the comma, and the
        // second has length 15, up to the NUL. An empty item, as after the comma in "illegal,",
        // has length 0, matches no word and rejects the list.
        const size_t len = comma != nullptr ? static_cast<size_t>(comma - p) : strlen(p);
        int f = 0;
        if (!pick(choices, p, len, &f))
            return false;
        all |= f;
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    *flags = all;
    return true;
}

} // namespace

bool parse_options(int argc, char **argv, options *o)
{
    // getopt_long's own messages are turned off, since usage_error prints them in this program's
    // form.
    opterr = 0;
    optind = 1;
    for (;;) {
        const int prev = optind;
        // The leading ':' in the option string makes a missing value return ':' rather than '?',
        // which gives it a message of its own below.
        const int c = getopt_long(argc, argv, ":f:t:o:lc", LONG_OPTIONS, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'f':
            o->from = optarg;
            break;
        case 't':
            o->to = optarg;
            break;
        case 'o':
            o->output = optarg;
            break;
        case 'l':
            o->list = true;
            break;
        // Sets both fields, yet each can still be changed alone by a later option: '-c
        // --illegal=hex' escapes illegal input and drops unrepresentable characters.
        case 'c':
            o->illegal = ICVFW_DROP_ILLEGAL;
            o->unrepresentable = ICVFW_DROP_NON_ID;
            break;
        case OPT_ILLEGAL:
            if (!pick(ILLEGAL_CHOICES, optarg, strlen(optarg), &o->illegal)) {
                usage_error("--illegal takes fail, drop, subst or hex, not '%s'", optarg);
                return false;
            }
            break;
        case OPT_UNREPRESENTABLE:
            if (!pick(UNREPRESENTABLE_CHOICES, optarg, strlen(optarg), &o->unrepresentable)) {
                usage_error("--unrepresentable takes subst, drop, hex or translit, not '%s'",
                            optarg);
                return false;
            }
            break;
        case OPT_UNHEX:
            if (!pick_list(UNHEX_CHOICES, optarg, &o->unhex)) {
                usage_error("--unhex takes illegal, unrepresentable or both, separated by a "
                            "comma, not '%s'",
                            optarg);
                return false;
            }
            break;
        case OPT_MODULE_DIR:
            o->module_dir = optarg;
            break;
        case OPT_VERBOSE:
            o->verbose = true;
            break;
        case OPT_HELP:
            o->help = true;
            break;
        case OPT_VERSION:
            o->version = true;
            break;
        case ':':
            // A value can be missing only when the option is the last argument, and optind has
            // already moved past it.
            usage_error("option '%s' needs a value", argv[optind - 1]);
            return false;
        default: {
            // An unknown short option is reported by its letter, anything else as written.
            char letter[3] = {'-', static_cast<char>(optopt), '\0'};
            const bool is_short = optopt != 0 && argv[prev][1] != '-';
            usage_error("unknown option '%s'", is_short ? letter : argv[optind - 1]);
            return false;
        }
        }
    }
    // argv ends with a null pointer, so the remaining operands form a null-terminated list;
    // without operands its first element is that null.
    o->files = argv + optind;
    // Checked after the loop because the options may come in any order. A mistake found inside the
    // loop has already returned, so --help does not rescue a command line with a bad option.
    if (!o->help && !o->version && !o->list && (o->from == nullptr || o->to == nullptr)) {
        usage_error("%s", "both -f FROM and -t TO are needed");
        return false;
    }
    return true;
}

int behaviour_flags(const options &o)
{
    // The fields hold flags from separate groups, so OR loses nothing; a field left at 0 keeps the
    // default behaviour for its group.
    return o.illegal | o.unrepresentable | o.unhex;
}

} // namespace cli
