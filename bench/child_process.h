// Helpers for the benchmarks that start the program (and Xvfb) as child
// processes: spawning with extra environment, reading a line from a pipe
// with a time limit, and an Xvfb display of their own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Starts `args` (looked up on PATH unless a path) with `env` added, standard
// input and output on /dev/null, standard error too when `quiet`; `fd3` (the
// child's end of a pipe) becomes its descriptor 3 when given.
inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int fd3 = -1,
                   bool quiet = true) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (quiet) dup2(null, STDERR_FILENO);
    if (fd3 >= 0) dup2(fd3, 3);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// One line from fd within `seconds`: its text, or nullopt.
inline std::optional<std::string> readLine(int fd, double seconds) {
    using Clock = std::chrono::steady_clock;
    pollfd p{fd, POLLIN, 0};
    std::string line;
    auto t0 = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
        if (poll(&p, 1, 50) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

// An Xvfb server on a free display, stopped when this goes.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, fds[1]);
        close(fds[1]);
        auto number = readLine(fds[0], 10);
        close(fds[0]);
        if (!number || number->empty()) return false;
        display = ":" + *number;
        return true;
    }
};

}  // namespace bench
