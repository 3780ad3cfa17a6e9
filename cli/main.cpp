// icvconv: converts files between code sets through the installed conversion modules.
#include "options.h"
#include "stream.h"

#include "icvfw.h"

#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifndef ICVCONV_VERSION
#error "the build defines the version"
#endif

namespace {

// Turns the parsed command line into one action and an exit status: help, version, the list of
// pairs, or a conversion. A conversion opens its handles and the output first, then passes the
// inputs in turn through one shared stream_converter, whose sink gathers the bytes for a single
// output. Messages go to standard error, so they do not mix with converted bytes on standard
// output. Status 2 is kept for command lines that parse_options rejects.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char STDIN_NAME[] = "(standard input)";

int print_pair(const char *from, const char *to, void *)
{
    printf("%s -> %s\n", from, to);
    return 0;
}

int list_pairs(const cli::options &o)
{
    icvfw_error err;
    if (icvfw_list(o.module_dir, print_pair, nullptr, &err) != 0) {
        fprintf(stderr, "icvconv: %s\n", err.message);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// Converts each input in turn; false at the first that fails (message printed).
bool convert_inputs(const cli::options &o, cli::stream_converter *c)
{
    static char dash[] = "-";
    static char *const stdin_only[] = {dash, nullptr};
    // Without operands files[0] is null and the list holding just "-" takes over, so standard
    // input goes through the same loop as a named file.
    char *const *files = o.files[0] != nullptr ? o.files : stdin_only;
    for (; *files != nullptr; ++files) {
        const bool is_stdin = strcmp(*files, "-") == 0;
        const char *name = is_stdin ? STDIN_NAME : *files;
        const int fd = is_stdin ? STDIN_FILENO : open(*files, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fprintf(stderr, "icvconv: %s: cannot open: %s\n", name, strerror(errno));
            return false;
        }
        const bool ok = cli::convert_stream(c, fd, name);
        // Standard input was not opened here and stays open, so a later '-' reads on from the same
        // descriptor.
        if (!is_stdin)
            close(fd);
        if (!ok)
            return false;
    }
    return true;
}

void report_count(const cli::options &o, const cli::stream_converter &c)
{
    // With count_lost set and a count of 1 this reads "at least 1 input byte was unrepresentable".
    fprintf(stderr, "icvconv: %s%" PRIu64 " input byte%s unrepresentable in %s\n",
            c.count_lost ? "at least " : "", c.unrepresentable,
            c.unrepresentable == 1 ? " was" : "s were", o.to);
}

int convert(const cli::options &o)
{
    const int flags = cli::behaviour_flags(o);
    icvfw_error err;
    // Opened before the output file, because O_TRUNC empties an existing file: a pair that cannot
    // be opened leaves its contents alone.
    icvfw_conv *cd = icvfw_open(o.from, o.to, flags, o.module_dir, &err);
    if (cd == nullptr) {
        fprintf(stderr, "icvconv: %s\n", err.message);
        return EXIT_FAILED;
    }
    icvfw_conv *counter = nullptr;
    if (o.verbose) {
        counter = icvfw_open(o.from, o.to, cli::counter_flags(flags), o.module_dir, &err);
        if (counter == nullptr) {
            fprintf(stderr, "icvconv: %s\n", err.message);
            icvfw_close(cd);
            return EXIT_FAILED;
        }
    }

    // Static storage keeps the 64 KiB buffers off the stack and zeroes what is not set below, such
    // as fill and failed here and the count in c.
    static cli::sink out;
    out.fd = STDOUT_FILENO;
    out.name = "(standard output)";
    if (o.output != nullptr) {
        out.name = o.output;
        out.fd = open(o.output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out.fd < 0) {
            fprintf(stderr, "icvconv: %s: cannot open: %s\n", o.output, strerror(errno));
            icvfw_close(cd);
            icvfw_close(counter);
            return EXIT_FAILED;
        }
    }

    static cli::stream_converter c;
    c.cd = cd;
    c.counter = counter;
    c.out = &out;
    bool ok = convert_inputs(o, &c);
    // drain comes first in the && so that bytes converted before a failing input are still
    // written.
    ok = cli::drain(&out) && ok;
    // close can report a delayed write error; after an earlier failed write, out.failed prevents a
    // second message.
    if (o.output != nullptr && close(out.fd) != 0 && !out.failed) {
        fprintf(stderr, "icvconv: %s: write error: %s\n", o.output, strerror(errno));
        ok = false;
    }
    if (o.verbose)
        report_count(o, c);
    icvfw_close(cd);
    if (counter != nullptr)
        icvfw_close(counter);
    return ok ? EXIT_OK : EXIT_FAILED;
}

} // namespace

int main(int argc, char **argv)
{
    cli::options o;
    if (!cli::parse_options(argc, argv, &o))
        return EXIT_USAGE;
    // These actions come before convert because parse_options lets from and to be null for them.
    if (o.help) {
        fputs(cli::USAGE, stdout);
        return EXIT_OK;
    }
    if (o.version) {
        printf("icvconv %s\nmodule directory: %s\n", ICVCONV_VERSION,
               o.module_dir != nullptr ? o.module_dir : icvfw_default_module_dir());
        return EXIT_OK;
    }
    if (o.list)
        return list_pairs(o);
    return convert(o);
}
