// Pacing in the window: a short show of three routines (and, with --demo,
// the whole demo) run in a real window keeps the time it takes on the
// headless virtual clock. Prints the time from the last key of the show's
// questions to the post-show menu waiting for its key, both ways, and the
// window's CPU time.
//
//   build/bench/window_pacing [--demo] [runs]
//
// The window runs on $DISPLAY, or on an Xvfb display of its own; keys are
// typed with xdotool; the program reports each wait for a key on
// STARVELLO_READY_FD. Target: within 1 % of the headless time.
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::readLine;
using bench::run;
using bench::spawn;
using bench::Xvfb;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Scenario {
    const char* name;
    std::vector<std::string> setupKeys;  // xdotool names, each followed by a wait
    std::string lastKey;                 // the timed one
    std::string script;                  // the same keys as a headless script
};

// Virtual seconds from the last key read to the end of the headless run.
std::optional<double> headlessSeconds(const std::string& binary, const Scenario& s) {
    std::string trace = "trace.txt";
    if (run({binary, "--headless", "--keys", s.script, "--trace", trace}) != 0) return std::nullopt;
    std::ifstream in(trace);
    std::string line;
    double lastKey = -1, last = -1;
    while (std::getline(in, line)) {
        double t = std::atof(line.c_str());
        last = t;
        if (line.find(" key ") != std::string::npos) lastKey = t;
    }
    if (lastKey < 0) return std::nullopt;
    return last - lastKey;
}

struct WindowResult {
    double seconds = 0;
    double cpu = 0;
};

std::optional<WindowResult> windowSeconds(const std::string& binary, const std::string& display, const Scenario& s) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    std::vector<std::string> env{"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "STARVELLO_READY_FD=3"};
    pid_t pid = spawn({binary}, env, fds[1]);
    close(fds[1]);
    std::optional<WindowResult> result;
    auto key = [&](const std::string& k) { return run({"xdotool", "key", k}, {"DISPLAY=" + display}) == 0; };
    if (readLine(fds[0], 20)) {
        bench::focusWindow(display);
        bool ok = true;
        for (const std::string& k : s.setupKeys) ok = ok && key(k) && readLine(fds[0], 20);
        if (ok) {
            auto t0 = Clock::now();
            if (key(s.lastKey) && readLine(fds[0], 600)) {
                WindowResult r;
                r.seconds = secondsSince(t0);
                r.cpu = bench::cpuSeconds(pid);
                result = r;
            }
        }
    }
    close(fds[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    bool demo = false;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0)
            demo = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    std::string binary = STARVELLO_BINARY;
    if (run({"sh", "-c", "command -v xdotool"}) != 0) {
        std::printf("window pacing: skipped (xdotool is not installed)\n");
        return 0;
    }
    auto dir = std::filesystem::temp_directory_path() / ("starvello-pacing-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    Xvfb xvfb;
    const char* env = std::getenv("DISPLAY");
    std::string display = env && *env ? env : "";
    if (display.empty() && xvfb.start()) display = xvfb.display;
    if (display.empty()) {
        std::printf("window pacing: skipped (no display and no Xvfb)\n");
        return 0;
    }

    std::vector<Scenario> scenarios = {
        {"3 routines",
         {"x", "c", "1", "Return", "2", "Return", "5", "Return", "9", "9", "Return", "1", "n"},
         "n",
         "xc1{enter}2{enter}5{enter}99{enter}1nn"},
    };
    if (demo) scenarios.push_back({"demo", {"x", "d", "n"}, "n", "xdnn"});

    std::printf("from the last key to the post-show menu (%d runs; target within 1 %%)\n", runs);
    std::printf("%-12s %12s %12s %10s %10s\n", "", "headless s", "window s", "off", "cpu s");
    for (const Scenario& s : scenarios) {
        auto virtualSeconds = headlessSeconds(binary, s);
        if (!virtualSeconds) {
            std::printf("%-12s headless run failed\n", s.name);
            continue;
        }
        for (int i = 0; i < runs; ++i) {
            auto w = windowSeconds(binary, display, s);
            if (!w) {
                std::printf("%-12s %12.3f %12s\n", s.name, *virtualSeconds, "failed");
                continue;
            }
            double off = (w->seconds - *virtualSeconds) / *virtualSeconds * 100;
            std::printf("%-12s %12.3f %12.3f %9.2f%% %10.2f\n", s.name, *virtualSeconds, w->seconds, off, w->cpu);
        }
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
