// Start-up: the time from starting the program to its title screen waiting
// for a key, headless and in a window, and the peak memory of each.
//
//   build/bench/startup [runs]
//
// Headless, an empty key script ends the run exactly when the title waits
// for its key, so the whole run is the measure. In the window the program
// reports its first wait on STARVELLO_READY_FD; the window runs on $DISPLAY,
// or on an Xvfb display of its own when there is none (the row is skipped
// when neither is there), once as it starts by default (software renderer)
// and once with SDL's GL renderer, for comparison. Targets: under 100 ms and under 60 MB.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double ms = 0;
    long peakKb = 0;
};

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long statusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

// Starts `args` with `env` added; `readyFd` (the child's end of a pipe) is
// passed on as descriptor 3 when given.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int readyFd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (readyFd >= 0) {
        dup2(readyFd, 3);
        setenv("STARVELLO_READY_FD", "3", 1);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

std::optional<Sample> headlessRun(const std::string& binary) {
    auto t0 = Clock::now();
    pid_t pid = spawn({binary, "--headless", "--keys", ""}, {});
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return Sample{msSince(t0), usage.ru_maxrss};
}

// Reads one line from fd within `ms` milliseconds.
bool readLine(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    std::string line;
    auto t0 = Clock::now();
    while (msSince(t0) < ms) {
        if (poll(&p, 1, 50) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) return false;
        if (c == '\n') return true;
    }
    return false;
}

std::optional<Sample> windowRun(const std::string& binary, std::vector<std::string> env) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    auto t0 = Clock::now();
    env.push_back("SDL_AUDIODRIVER=dummy");
    pid_t pid = spawn({binary}, env, fds[1]);
    close(fds[1]);
    bool ready = readLine(fds[0], 10000);
    double ms = msSince(t0);
    long peak = statusKb(pid, "VmHWM:");
    close(fds[0]);
    kill(pid, SIGTERM);  // the window closes as if by its close button
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ready || peak < 0) return std::nullopt;
    return Sample{ms, peak};
}

struct Xvfb {
    pid_t pid = -1;
    std::string display;
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool startXvfb(Xvfb& x) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    x.pid = fork();
    if (x.pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        dup2(fds[1], 3);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto t0 = Clock::now();
    while (msSince(t0) < 10000) {
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    x.display = ":" + number;
    return true;
}

void row(const char* name, std::vector<Sample> samples) {
    if (samples.empty()) {
        std::printf("%-16s %10s\n", name, "skipped");
        return;
    }
    std::sort(samples.begin(), samples.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
    long peak = 0;
    for (const Sample& s : samples) peak = std::max(peak, s.peakKb);
    double median = samples[samples.size() / 2].ms;
    std::printf("%-16s %10.1f %10.1f %10.1f %10.1f   %s\n", name, samples.front().ms, median, samples.back().ms,
                peak / 1024.0, median < 100 && peak < 60 * 1024 ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::string binary = STARVELLO_BINARY;

    // The runs start in a folder of their own; with no bank built in, an
    // empty one there lets the title come up.
    auto dir = std::filesystem::temp_directory_path() / ("starvello-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    {
        std::ifstream built(STARVELLO_SOURCE_DATA "/GLIMMIX.bin");
        if (!built) std::ofstream("GLIMMIX.bin", std::ios::binary).write("\xFD\0\0\0\0\0\0", 7);
    }

    std::vector<Sample> headless, window, gl;
    for (int i = 0; i < runs; ++i)
        if (auto s = headlessRun(binary)) headless.push_back(*s);

    Xvfb xvfb;
    const char* env = std::getenv("DISPLAY");
    std::string display = env && *env ? env : "";
    if (display.empty() && startXvfb(xvfb)) display = xvfb.display;
    if (!display.empty()) {
        std::vector<std::string> env{"DISPLAY=" + display};
        windowRun(binary, env);  // once to warm the caches
        for (int i = 0; i < runs; ++i)
            if (auto s = windowRun(binary, env)) window.push_back(*s);
        env.push_back("SDL_RENDER_DRIVER=opengl");
        for (int i = 0; i < runs; ++i)
            if (auto s = windowRun(binary, env)) gl.push_back(*s);
    }

    std::printf("start-up to the title waiting for its key (%d runs; targets < 100 ms, < 60 MB)\n", runs);
    std::printf("%-16s %10s %10s %10s %10s\n", "", "min ms", "median ms", "max ms", "peak MB");
    row("headless", headless);
    row(xvfb.pid > 0 ? "window (Xvfb)" : "window", window);
    row("  GL renderer", gl);  // for comparison: what the software renderer spares

    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return headless.empty() ? 1 : 0;
}
