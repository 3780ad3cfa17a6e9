// Runs a program as a user would from a shell: arguments, standard input fed from the
// test, standard output and error collected, the exit status and the peak memory.
#ifndef TESTS_RUN_PROCESS_H
#define TESTS_RUN_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

struct run_result {
    int status = -1; // the exit status; -1 when a signal ended the program
    std::string out;
    std::string err;
    long max_rss_kb = 0; // peak resident size, as the kernel reports it for the child
};

// Fills the buffer with the next piece of input and returns its size; 0 ends the input.
using source_fn = std::function<size_t(char *, size_t)>;
// Receives each piece of standard output.
using sink_fn = std::function<void(const char *, size_t)>;

// Runs argv[0] with argv. Output goes to `sink` when one is given, else into out.
inline run_result run_process(const std::vector<std::string> &argv, const source_fn &source,
                              const sink_fn &sink = nullptr)
{
    run_result r;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid < 0)
        std::abort();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL); // as a shell starts it, not as this test ignores it
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);

    std::vector<char> pending(64 * 1024);
    size_t pending_len = 0, pending_pos = 0;
    bool input_open = true;
    int in_fd = in[1], out_fd = out[0], err_fd = err[0];
    while (out_fd >= 0 || err_fd >= 0) {
        if (input_open && pending_pos == pending_len) {
            pending_len = source ? source(pending.data(), pending.size()) : 0;
            pending_pos = 0;
            if (pending_len == 0) {
                close(in_fd);
                input_open = false;
            }
        }
        pollfd fds[3] = {
            {input_open ? in_fd : -1, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::abort();
        }
        if (input_open && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in_fd, pending.data() + pending_pos, pending_len - pending_pos);
            if (n > 0) {
                pending_pos += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN) { // the program stopped reading
                close(in_fd);
                input_open = false;
            }
        }
        char buf[64 * 1024];
        for (int k : {1, 2}) {
            int &fd = k == 1 ? out_fd : err_fd;
            if (fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                close(fd);
                fd = -1;
            } else if (k == 1 && sink) {
                sink(buf, static_cast<size_t>(n));
            } else {
                (k == 1 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    if (input_open)
        close(in_fd);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        std::abort();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.max_rss_kb = usage.ru_maxrss;
    return r;
}

// Standard input from a string.
inline source_fn from_string(const std::string &s)
{
    auto pos = std::make_shared<size_t>(0);
    return [s, pos](char *buf, size_t len) {
        const size_t n = std::min(len, s.size() - *pos);
        s.copy(buf, n, *pos);
        *pos += n;
        return n;
    };
}

} // namespace test

#endif
