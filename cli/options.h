// The command line of icvconv.
#ifndef CLI_OPTIONS_H
#define CLI_OPTIONS_H

namespace cli {

struct options {
    const char *from = nullptr;
    const char *to = nullptr;
    const char *output = nullptr;     // null: standard output
    const char *module_dir = nullptr; // null: the framework's default
    int illegal = 0;                  // one ICVFW_*_ILLEGAL flag, or 0: fail
    int unrepresentable = 0;          // one ICVFW_*_NON_ID flag, or 0: the replacement
    int unhex = 0;                    // ICVFW_UNHEX_* flags
    bool list = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    char **files = nullptr; // the file operands, null-terminated
};

// Parses the command line; false after printing why it is wrong (a usage error).
bool parse_options(int argc, char **argv, options *o);

// The behaviour flags the options select.
int behaviour_flags(const options &o);

// The help text, for --help.
extern const char USAGE[];

} // namespace cli

#endif
