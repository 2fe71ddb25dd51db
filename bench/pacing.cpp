// Pacing benchmark: how much of its tool seconds each effect fills on the
// pacing clock, and how long the demo's first cycle lasts.
//
//   tool T n N fill F    F = mean effect duration / tool seconds, 20 seeds
//   demo cycle S s       the demo display's first cycle, headless
//
// Tools whose effect draws nothing yet are left out.
#include "effects/effects.h"
#include "hosts/headless/headless.h"
#include "machine/machine.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"
#include "show/calibration.h"
#include "show/scene.h"
#include "show/steps.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sv;

constexpr int Seeds = 20;

// A headless machine with the catalogues and the committed sprite bank.
struct Bench {
    explicit Bench(const std::string& keys = "")
        : backend(parseKeyScript(keys), HeadlessOptions{}), files(STARVELLO_SOURCE_DATA), machine(backend, files) {
        backend.attach(machine);
        loadCatalogues(state);
        try {
            loadSpriteBank(state, machine);
        } catch (const BankMissing&) {
            // Costs are charged on nominal sizes, so the pace is the same
            // with empty pictures.
            static bool told = false;
            if (!told) std::fprintf(stderr, "pacing: no sprite bank, pictures are empty\n");
            told = true;
        }
        machine.setTrace(&trace);
    }
    HeadlessBackend backend;
    DiskFiles files;
    Machine machine;
    State state;
    std::ostringstream trace;
};

struct Run {
    double seconds = 0;
    bool drew = false;
};

// One routine of `tool` with `repeat`, over a fresh scene, after calibration.
Run runRoutine(int tool, int repeat, int seed) {
    Bench b;
    sceneSetup(b.state, b.machine);
    calibrate(b.state, b.machine);
    b.state.routineCount = 1;
    b.state.toolNumber[1] = static_cast<std::int16_t>(tool);
    b.state.repeatCount[1] = static_cast<std::int16_t>(repeat);
    b.state.currentRoutine = 1;
    b.machine.reseed(seed);
    b.trace.str("");
    const double t0 = b.machine.now();
    runEffect(b.state, b.machine, tool);
    const double t1 = b.machine.now();
    // Any trace line means the effect did something.
    const std::string lines = b.trace.str();
    return {t1 - t0, lines.find('\n') != std::string::npos};
}

// The repeat counts the demo display uses for each tool.
std::set<int> demoCounts(int tool) {
    static const int demo[20][2] = {
        {1, 1}, {2, 1},  {4, 1}, {3, 1}, {9, 20}, {5, 1},  {6, 1},  {7, 1},  {10, 25}, {8, 1},
        {7, 1}, {9, 25}, {6, 1}, {8, 1}, {12, 8}, {11, 6}, {12, 9}, {11, 8}, {12, 10}, {13, 1},
    };
    std::set<int> counts;
    for (const auto& r : demo)
        if (r[0] == tool) counts.insert(r[1]);
    return counts;
}

double demoCycle() {
    Bench b("nn");
    b.state.lastKey = "d";
    demoSetup(b.state, b.machine);
    if (prepareShow(b.state, b.machine) != Step::RunShow) return 0;
    const double t0 = b.machine.now();
    runShow(b.state, b.machine);
    return b.machine.now() - t0;
}

}  // namespace

int main() {
    try {
        for (int tool = 1; tool <= 13; ++tool) {
            std::set<int> counts = demoCounts(tool);
            counts.insert(50);
            bool exists = true;
            for (int n : counts) {
                double total = 0;
                for (int seed = 1; seed <= Seeds && exists; ++seed) {
                    const Run run = runRoutine(tool, n, seed);
                    if (seed == 1 && !run.drew) exists = false;
                    total += run.seconds;
                }
                if (!exists) break;
                State catalogue;
                loadCatalogues(catalogue);
                const double fill = total / Seeds / catalogue.tool(tool).seconds;
                std::printf("tool %d n %d fill %.3f\n", tool, n, fill);
                std::fflush(stdout);
            }
        }
        std::printf("demo cycle %.1f s\n", demoCycle());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pacing: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "pacing: the run ended early\n");
        return 1;
    }
    return 0;
}
