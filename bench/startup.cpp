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
#include "bench/child_process.h"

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

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

long statusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

std::optional<Sample> headlessRun(const std::string& binary) {
    auto t0 = Clock::now();
    pid_t pid = bench::spawn({binary, "--headless", "--keys", ""}, {}, -1, false);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return Sample{msSince(t0), usage.ru_maxrss};
}

std::optional<Sample> windowRun(const std::string& binary, std::vector<std::string> env) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    auto t0 = Clock::now();
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("STARVELLO_READY_FD=3");
    pid_t pid = bench::spawn({binary}, env, fds[1], false);
    close(fds[1]);
    bool ready = bench::readLine(fds[0], 10).has_value();
    double ms = msSince(t0);
    long peak = statusKb(pid, "VmHWM:");
    close(fds[0]);
    kill(pid, SIGTERM);  // the window closes as if by its close button
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ready || peak < 0) return std::nullopt;
    return Sample{ms, peak};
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
                static_cast<double>(peak) / 1024.0, median < 100 && peak < 60 * 1024 ? "ok" : "MISSED");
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

    bench::Xvfb xvfb;
    const char* displayVariable = std::getenv("DISPLAY");
    std::string display = displayVariable && *displayVariable ? displayVariable : "";
    if (display.empty() && xvfb.start()) display = xvfb.display;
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
