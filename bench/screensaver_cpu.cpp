// What the screensaver costs: the saver's CPU seconds (all its threads)
// per wall second while it plays the demo, silent, on the root window of an
// Xvfb display of each size (as XScreenSaver runs it with -root), and the
// X server's own beside it; then how soon SIGTERM ends it:
//
//   screensaver cpu 1920x1080 F   (X server F)
//   window cpu 1920x1080 F        the ordinary window at that size, beside it
//   screensaver cpu 3840x2160 F   (X server F)
//   window cpu 3840x2160 F
//   screensaver ends N ms after SIGTERM
//
//   build/bench/screensaver_cpu [seconds]     (default 30 s at each size)
//
// The measurement starts 3 s after the first show's scene is held (the
// saver reports it on STARVELLO_READY_FD), in the opening sparkle and the
// first fireworks. The ordinary window beside it plays the same demo as
// large as the screen, silent (keys typed with xdotool, when it is installed).
// Targets: the saver at most 0.02 at 1920x1080; SIGTERM within 100 ms.
#include "bench/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double saver = -1, server = -1;
};

// CPU seconds per wall second of `saver` and `server` over the next `seconds`.
Figures cpuRatios(pid_t saver, pid_t server, double seconds) {
    double s0 = bench::cpuSeconds(saver), x0 = bench::cpuSeconds(server);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double s1 = bench::cpuSeconds(saver), x1 = bench::cpuSeconds(server);
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Figures f;
    if (s0 >= 0 && s1 >= 0) f.saver = (s1 - s0) / wall;
    if (x0 >= 0 && x1 >= 0) f.server = (x1 - x0) / wall;
    return f;
}

// Milliseconds from SIGTERM until `pid` has ended, or -1.
double endOnSigterm(pid_t pid) {
    auto t0 = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (Clock::now() - t0 > std::chrono::seconds(10)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The ordinary window at the same size, for comparison: as large as the
// screen, silent (--mute), the demo without music typed in with xdotool.
void measureWindow(const bench::Xvfb& xvfb, const std::string& size, double seconds) {
    if (bench::run({"sh", "-c", "command -v xdotool"}) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string display = "DISPLAY=" + xvfb.display;
    pid_t pid = bench::spawn({STARVELLO_BINARY, "--mute"}, {display, "SDL_AUDIODRIVER=dummy", "STARVELLO_READY_FD=3"},
                             fds[1], false);
    close(fds[1]);
    auto answer = [&](const char* k) {
        return bench::run({"xdotool", "key", k}, {display}) == 0 && bench::readLine(fds[0], 20).has_value();
    };
    bool shown = bench::readLine(fds[0], 20).has_value();
    if (shown) {
        // As large as the screen (Xvfb has no window manager to make it full screen).
        std::string w = size.substr(0, size.find('x')), h = size.substr(size.find('x') + 1);
        bench::run({"sh", "-c",
                    "xdotool search --sync --name '^STARVELLO$' | head -1 | xargs -I{} xdotool windowmove {} 0 0 "
                    "windowsize --sync {} " +
                        w + " " + h},
                   {display});
        bench::focusWindow(xvfb.display);
    }
    // Title, main menu "d", music "n", then "n" starts the show.
    shown = shown && answer("x") && answer("d") && answer("n") && bench::run({"xdotool", "key", "n"}, {display}) == 0;
    if (shown) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Figures f = cpuRatios(pid, xvfb.pid, seconds);
        std::printf("window cpu %s %.4f   (X server %.4f)   the ordinary window, as large, --mute\n", size.c_str(),
                    f.saver, f.server);
    } else {
        std::printf("window cpu %s: the window did not come to the show\n", size.c_str());
    }
    std::fflush(stdout);
    close(fds[0]);
    endOnSigterm(pid);
}

// One size: false when the saver did not come to its first show.
bool measure(const std::string& size, double seconds, double& worstEnd) {
    bench::Xvfb xvfb;
    if (!xvfb.start(size + "x24")) {
        std::printf("screensaver cpu %s: skipped (Xvfb did not start)\n", size.c_str());
        return true;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid =
        bench::spawn({STARVELLO_BINARY, "--screensaver", "-root"},
                     {"DISPLAY=" + xvfb.display, "SDL_AUDIODRIVER=dummy", "STARVELLO_READY_FD=3"}, fds[1], false);
    close(fds[1]);
    bool held = bench::readLine(fds[0], 30).has_value();
    if (held) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Figures f = cpuRatios(pid, xvfb.pid, seconds);
        std::printf("screensaver cpu %s %.4f   (X server %.4f)\n", size.c_str(), f.saver, f.server);
    } else {
        std::printf("screensaver cpu %s: the saver did not come to its first show\n", size.c_str());
    }
    std::fflush(stdout);
    close(fds[0]);
    double ms = endOnSigterm(pid);
    if (ms < 0 || ms > worstEnd) worstEnd = ms < 0 ? 1e9 : ms;
    if (held) measureWindow(xvfb, size, seconds);
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 30;
    if (seconds <= 0) seconds = 30;
    auto dir = std::filesystem::temp_directory_path() / ("starvello-screensaver-cpu-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    double worstEnd = 0;
    bool ok = measure("1920x1080", seconds, worstEnd);
    ok = measure("3840x2160", seconds, worstEnd) && ok;
    if (worstEnd >= 1e9)
        std::printf("screensaver ends: it did not end within 10 s of SIGTERM\n");
    else
        std::printf("screensaver ends %.0f ms after SIGTERM (the slower of the two)\n", worstEnd);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
