// What the window costs while the program mostly waits: the program's CPU
// seconds (all its threads) per wall second at three places, in a 960 x 720
// window on an Xvfb display of its own with SDL's dummy audio driver:
//
//   window cpu title F    the title, waiting for a key (its spark blinking)
//   window cpu menu F     the main menu, waiting for a key
//   window cpu show F     the demo show with music, from 3 s after its last key
//   window+x cpu PLACE F  the same with the X server's CPU added
//
//   build/bench/window_cpu [seconds]     (default 20 s at each place)
//
// SDL_RENDER_DRIVER (e.g. opengl) passes through to the program. Keys are
// typed with xdotool; the program reports each wait for a key on
// STARVELLO_READY_FD. Targets: the show at or under 0.05, the title and the
// menu at or under 0.01.
#include "bench/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::readLine;
using bench::run;
using bench::spawn;
using bench::Xvfb;

// CPU seconds per wall second over the next `seconds`: of the program, and
// of the program and its X server together (what drawing the window costs
// beyond the process).
struct Ratios {
    double window = -1, withX = -1;
};
Ratios cpuRatio(pid_t pid, pid_t x, double seconds) {
    using Clock = std::chrono::steady_clock;
    const double before = bench::cpuSeconds(pid), xBefore = bench::cpuSeconds(x);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = bench::cpuSeconds(pid), xAfter = bench::cpuSeconds(x);
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Ratios r;
    if (before < 0 || after < 0) return r;
    r.window = (after - before) / wall;
    if (xBefore >= 0 && xAfter >= 0) r.withX = r.window + (xAfter - xBefore) / wall;
    return r;
}

void report(const char* where, Ratios ratio) {
    if (ratio.window < 0)
        std::printf("window cpu %s failed\n", where);
    else
        std::printf("window cpu %s %.3f\n", where, ratio.window);
    if (ratio.withX >= 0) std::printf("window+x cpu %s %.3f\n", where, ratio.withX);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    if (seconds <= 0) seconds = 20;
    if (run({"sh", "-c", "command -v xdotool"}) != 0) {
        std::printf("window cpu: skipped (xdotool is not installed)\n");
        return 0;
    }
    Xvfb xvfb;
    if (!xvfb.start()) {
        std::printf("window cpu: skipped (Xvfb did not start)\n");
        return 0;
    }
    auto dir = std::filesystem::temp_directory_path() / ("starvello-window-cpu-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    int fds[2];
    if (pipe(fds) != 0) return 1;
    std::string display = "DISPLAY=" + xvfb.display;
    pid_t pid = spawn({STARVELLO_BINARY}, {display, "SDL_AUDIODRIVER=dummy", "STARVELLO_READY_FD=3"}, fds[1]);
    close(fds[1]);
    auto key = [&](const std::string& k) { return run({"xdotool", "key", k}, {display}) == 0; };
    // Each key but the show's last leads to a wait for the next.
    auto answer = [&](const std::string& k) { return key(k) && readLine(fds[0], 20); };

    int status = 0;
    if (!readLine(fds[0], 20)) {
        std::printf("window cpu: the program did not come to the title\n");
        status = 1;
    } else {
        bench::focusWindow(xvfb.display);
        report("title", cpuRatio(pid, xvfb.pid, seconds));
        if (answer("x")) {
            report("menu", cpuRatio(pid, xvfb.pid, seconds));
            // The demo, music on, not continuous.
            if (answer("d") && answer("y") && key("n")) {
                std::this_thread::sleep_for(std::chrono::seconds(3));
                report("show", cpuRatio(pid, xvfb.pid, seconds));
            } else {
                report("show", {});
                status = 1;
            }
        } else {
            report("menu", {});
            status = 1;
        }
    }
    close(fds[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return status;
}
