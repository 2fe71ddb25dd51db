// Helpers for the benchmarks that start the program (and Xvfb) as child
// processes: spawning with extra environment, running to the end, reading a
// line from a pipe with a time limit, a child's CPU time, and an Xvfb
// display of their own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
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

// Runs `args` to the end: its exit status, or -1 when it did not exit.
inline int run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    pid_t pid = spawn(args, env);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The CPU seconds (user and system, all threads) process `pid` has used so
// far, or -1 when it cannot be read.
inline double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto paren = text.rfind(')');
    if (paren == std::string::npos || paren + 2 > text.size()) return -1;
    // utime and stime: fields 14 and 15, after the command in parentheses.
    std::istringstream fields(text.substr(paren + 2));
    std::string f;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i >= 14) ticks += std::atol(f.c_str());
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Gives the keyboard focus to the program's window on `display`, so keys
// typed with xdotool go to it.
inline void focusWindow(const std::string& display) {
    run({"sh", "-c", "xdotool search --sync --name '^STARVELLO$' | head -1 | xargs -r xdotool windowfocus --sync"},
        {"DISPLAY=" + display});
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
    // `screen`: its size and depth, WxHxD.
    bool start(const std::string& screen = "1280x1024x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, {}, fds[1]);
        close(fds[1]);
        auto number = readLine(fds[0], 10);
        close(fds[0]);
        if (!number || number->empty()) return false;
        display = ":" + *number;
        return true;
    }
};

}  // namespace bench
