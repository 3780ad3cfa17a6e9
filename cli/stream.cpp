// Streaming conversion. Input is read into a buffer of IN_SIZE bytes and converted into
// the sink's buffer of OUT_SIZE bytes; a full output buffer (E2BIG) is written out and the
// conversion goes on, and a character cut by the end of the buffered input (EINVAL) is
// moved to the front and completed by the next read. Memory does not grow with the input.
#include "stream.h"

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr size_t FAILED = static_cast<size_t>(-1);

// Outcomes of converting what is buffered, besides 0 (all consumed) and errno values.
constexpr int WRITE_FAILED = -1;

ssize_t read_some(int fd, char *buf, size_t len)
{
    for (;;) {
        const ssize_t n = read(fd, buf, len);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// The counter converts the bytes the real conversion just consumed; the real
// conversion wrote `written` bytes for them, more than the counter, which drops
// everything it can, ever writes.
void count_region(stream_converter *c, const char *p, size_t len, size_t written)
{
    const char *in = p;
    size_t left = len;
    char *o = c->scratch;
    size_t room = written + 1;
    const size_t r = icvfw_iconv(c->counter, &in, &left, &o, &room);
    if (r == FAILED || left != 0)
        c->count_lost = true;
    else
        c->unrepresentable += r;
}

// Converts from *p (*left bytes) until all is consumed or the conversion stops. 0, the
// errno of the stop (EINVAL, EILSEQ, ...), or WRITE_FAILED.
int convert_buffered(stream_converter *c, const char **p, size_t *left)
{
    sink *out = c->out;
    while (*left > 0) {
        if (out->fill == OUT_SIZE && !drain(out))
            return WRITE_FAILED;
        const char *const p0 = *p;
        char *o = out->buf + out->fill;
        char *const o0 = o;
        size_t room = OUT_SIZE - out->fill;
        const size_t r = icvfw_iconv(c->cd, p, left, &o, &room);
        const int e = errno;
        const size_t consumed = static_cast<size_t>(*p - p0);
        const size_t written = static_cast<size_t>(o - o0);
        out->fill += written;
        if (c->counter != nullptr && consumed != 0)
            count_region(c, p0, consumed, written);
        if (r != FAILED) {
            if (consumed == 0 && written == 0)
                return EIO; // success without progress: the module is broken
            continue;
        }
        if (e != E2BIG)
            return e;
        // Output full. A character whose output does not fit in an empty buffer would stop
        // the conversion for ever.
        if (consumed == 0 && written == 0 && out->fill == 0)
            return E2BIG;
        if (!drain(out))
            return WRITE_FAILED;
    }
    return 0;
}

// The call without input: writes what the conversion holds and returns it to its
// initial state. false (message printed) when it cannot.
bool flush_conversion(stream_converter *c, const char *name)
{
    sink *out = c->out;
    for (;;) {
        char *o = out->buf + out->fill;
        char *const o0 = o;
        size_t room = OUT_SIZE - out->fill;
        const size_t r = icvfw_iconv(c->cd, nullptr, nullptr, &o, &room);
        const int e = errno;
        out->fill += static_cast<size_t>(o - o0);
        if (r != FAILED)
            break;
        if (e != E2BIG || out->fill == 0) {
            fprintf(stderr, "icvconv: %s: cannot convert: %s\n", name, strerror(e));
            return false;
        }
        if (!drain(out))
            return false;
    }
    if (c->counter != nullptr) {
        char *o = c->scratch;
        size_t room = sizeof c->scratch;
        if (icvfw_iconv(c->counter, nullptr, nullptr, &o, &room) == FAILED)
            c->count_lost = true;
    }
    return true;
}

} // namespace

bool drain(sink *out)
{
    size_t done = 0;
    while (done < out->fill) {
        const ssize_t n = write(out->fd, out->buf + done, out->fill - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!out->failed)
                fprintf(stderr, "icvconv: %s: write error: %s\n", out->name,
                        strerror(n < 0 ? errno : EIO));
            out->failed = true;
            out->fill = 0;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    out->fill = 0;
    return true;
}

int counter_flags(int flags)
{
    // Escapes in the input are read the same way; everything else is dropped, which
    // changes what is written but not which characters are counted.
    return (flags & (ICVFW_UNHEX_ILLEGAL | ICVFW_UNHEX_NON_ID)) | ICVFW_DROP_ILLEGAL |
           ICVFW_DROP_NON_ID;
}

bool convert_stream(stream_converter *c, int fd, const char *name)
{
    char in[IN_SIZE];
    size_t have = 0;     // bytes at the front of `in` not yet consumed
    uint64_t offset = 0; // input offset of in[0]
    bool eof = false;
    while (!eof) {
        const ssize_t n = read_some(fd, in + have, IN_SIZE - have);
        if (n < 0) {
            fprintf(stderr, "icvconv: %s: read error: %s\n", name, strerror(errno));
            return false;
        }
        eof = n == 0;
        have += static_cast<size_t>(n);

        const char *p = in;
        size_t left = have;
        const int stop = convert_buffered(c, &p, &left);
        const uint64_t at = offset + static_cast<uint64_t>(p - in);
        if (stop == WRITE_FAILED)
            return false;
        if (stop == EINVAL && have == IN_SIZE && p == in)
            fprintf(stderr,
                    "icvconv: %s: cannot convert: character longer than %zu bytes at byte "
                    "offset %" PRIu64 "\n",
                    name, IN_SIZE, at);
        else if (stop == EINVAL && eof)
            fprintf(stderr,
                    "icvconv: %s: cannot convert: incomplete character at end of input "
                    "(byte offset %" PRIu64 ")\n",
                    name, at);
        else if (stop == EILSEQ)
            fprintf(stderr,
                    "icvconv: %s: cannot convert: illegal input at byte offset %" PRIu64 "\n", name,
                    at);
        else if (stop != 0 && stop != EINVAL)
            fprintf(stderr, "icvconv: %s: cannot convert at byte offset %" PRIu64 ": %s\n", name,
                    at, strerror(stop));
        else {
            // All consumed, or an incomplete character carried into the next read.
            memmove(in, p, left);
            offset = at;
            have = left;
            continue;
        }
        // Stopped: what was converted before the failure is written, with what the
        // conversion still holds.
        (void)flush_conversion(c, name);
        return false;
    }
    return flush_conversion(c, name);
}

} // namespace cli
