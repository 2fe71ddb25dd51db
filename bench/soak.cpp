// Soak run: the demo in continuous mode for 24 virtual hours, and a display of
// 50 x "Multiple Small Bursts" x 50 for 2 virtual hours, headless. Reports the
// wall time, memory after the first cycle and at the end, the cycles' lengths
// and their drift, and how often the music restarted.
//
//   build/bench/soak [demo-hours [user-hours]]
#include "hosts/headless/headless.h"
#include "machine/machine.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

struct Report {
    double wall = 0;
    double virtualSeconds = 0;
    long rssAfterFirstCycleKb = -1;
    long rssEndKb = -1;
    long peakKb = -1;
    std::vector<double> cycleStarts;  // when the music started again after running dry
};

// Runs from `first` with the given keys until the virtual clock passes `hours`.
Report soak(const std::string& keys, double hours, const std::function<void(sv::State&)>& setup, sv::Step first) {
    Report r;
    sv::HeadlessOptions options;
    options.maxSeconds = hours * 3600;
    sv::HeadlessBackend backend(sv::parseKeyScript(keys), options);
    sv::DiskFiles files(".");
    sv::Machine machine(backend, files);
    auto state = std::make_unique<sv::State>();
    sv::loadCatalogues(*state);
    state->blankLine = sv::blankLineText();
    try {
        sv::loadSpriteBank(*state, machine);
    } catch (const sv::BankMissing& e) {
        std::fprintf(stderr, "%s (going on with an empty bank)\n", e.message.c_str());
    }
    setup(*state);

    double lastEnd = -1;
    machine.sound().onNote = [&](double start, const sv::Note& n) {
        if (start > lastEnd + 1e-3) {
            r.cycleStarts.push_back(start);
            if (r.cycleStarts.size() == 2) r.rssAfterFirstCycleKb = statusKb("VmRSS:");
        }
        lastEnd = start + n.sound + n.silence;
    };

    auto t0 = std::chrono::steady_clock::now();
    try {
        sv::run(*state, machine, first);
    } catch (const sv::RunTimeout&) {
    } catch (const sv::ScriptEnd&) {
    } catch (const sv::ProgramEnd&) {
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.virtualSeconds = backend.now();
    r.rssEndKb = statusKb("VmRSS:");
    r.peakKb = statusKb("VmHWM:");
    return r;
}

void print(const char* name, const Report& r, double scheduled) {
    std::printf("%s\n", name);
    std::printf("  virtual time        %.0f s in %.1f s of wall time\n", r.virtualSeconds, r.wall);
    std::printf("  memory              %.1f MB after the first cycle, %.1f MB at the end (peak %.1f MB)\n",
                static_cast<double>(r.rssAfterFirstCycleKb) / 1024.0, static_cast<double>(r.rssEndKb) / 1024.0,
                static_cast<double>(r.peakKb) / 1024.0);
    std::printf("  music restarts      %zu\n", r.cycleStarts.size());
    if (r.cycleStarts.size() >= 3) {
        std::vector<double> lengths;
        for (std::size_t i = 1; i < r.cycleStarts.size(); ++i)
            lengths.push_back(r.cycleStarts[i] - r.cycleStarts[i - 1]);
        auto [lo, hi] = std::minmax_element(lengths.begin(), lengths.end());
        double first = lengths.front(), drift = 0;
        for (double l : lengths) drift = std::max(drift, std::abs(l - first));
        std::printf("  cycle length        first %.3f s, shortest %.3f s, longest %.3f s (scheduled %.1f s)\n", first,
                    *lo, *hi, scheduled);
        std::printf("  drift per cycle     at most %.4f s from the first cycle (one frame: 0.0167 s)\n", drift);
    }
}

}  // namespace

int main(int argc, char** argv) {
    double demoHours = argc > 1 ? std::atof(argv[1]) : 24;
    double userHours = argc > 2 ? std::atof(argv[2]) : 2;
    // The demo: music yes, continuous yes.
    Report demo = soak(
        "yy", demoHours, [](sv::State& s) { s.lastKey.assign(1, 'd'); }, sv::Step::Demo);
    print("demo, continuous, with music", demo, 170.6);
    // 50 routines of tool 9 x 50 over New York City, music: songs 1-7 twice, continuous.
    Report user = soak(
        "yy", userHours,
        [](sv::State& s) {
            s.routineCount = 50;
            for (int k = 1; k <= 50; ++k) {
                s.toolNumber[static_cast<std::size_t>(k)] = 9;
                s.repeatCount[static_cast<std::size_t>(k)] = 50;
            }
            s.skylineChoice.assign(1, '1');  // (assign: g++ 12 warns falsely on = "1" here)
            for (int k = 1; k <= 4; ++k) s.playlist[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
            s.playlistLength = 4;
        },
        sv::Step::PrepareShow);
    print("50 x Multiple Small Bursts x 50, continuous, with music", user, 50 * 8.8);
    return 0;
}
