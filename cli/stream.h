// Converting input streams through an open conversion with buffers of a fixed size.
#ifndef CLI_STREAM_H
#define CLI_STREAM_H

#include "icvfw.h"

#include <stddef.h>
#include <stdint.h>

namespace cli {

constexpr size_t IN_SIZE = 64 * 1024;
constexpr size_t OUT_SIZE = 64 * 1024;

// Where the converted bytes go: an output buffer written to fd when it fills.
struct sink {
    int fd;
    const char *name; // for messages
    size_t fill;
    bool failed; // a write failed; its message was printed
    char buf[OUT_SIZE];
};

// Writes out the buffered bytes; false (message printed) when the write fails.
bool drain(sink *out);

struct stream_converter {
    icvfw_conv *cd;
    // With --verbose: a second conversion of the same pair that is given exactly the input
    // the first one consumed, so that each of its calls ends on a character boundary and
    // returns its count (a call that stops early, with -1, reports none).
    icvfw_conv *counter;
    uint64_t unrepresentable; // the counter's results
    bool count_lost;          // some counter call failed: the count is a lower bound
    sink *out;
    char scratch[OUT_SIZE + 1]; // the counter's output, thrown away
};

// The behaviour flags of the counting conversion, for the flags of the real one.
int counter_flags(int flags);

// Converts everything readable from fd and flushes the conversion. false after printing
// why not (name names the input); what was converted before the failure is written.
bool convert_stream(stream_converter *c, int fd, const char *name);

} // namespace cli

#endif
