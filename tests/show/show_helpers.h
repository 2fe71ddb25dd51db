// Helpers shared by the show tests: a rig with the scene drawn and the speed
// calibrated, and the trace read back as timed lines.
#pragma once

#include "show/calibration.h"
#include "show/scene.h"
#include "tests/support/test_support.h"

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sv::test {

struct TraceLine {
    double t = 0;
    std::string op;  // the line without its time
};

inline std::vector<TraceLine> traceLines(const std::string& trace) {
    std::vector<TraceLine> lines;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        lines.push_back({std::stod(line.substr(0, space)), line.substr(space + 1)});
    }
    return lines;
}

inline bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

inline void setProgram(State& state, std::initializer_list<int> tools, int repeat = 1) {
    state.routineCount = 0;
    for (int tool : tools) {
        ++state.routineCount;
        state.toolNumber[state.routineCount] = static_cast<std::int16_t>(tool);
        state.repeatCount[state.routineCount] = static_cast<std::int16_t>(repeat);
    }
}

// Virtual seconds it takes a fresh rig to draw the scene and calibrate, so a
// script can time keys relative to the start of the show.
inline double showReadyTime() {
    Rig probe;
    sceneSetup(probe.state, *probe.machine);
    calibrate(probe.state, *probe.machine);
    return probe.machine->now();
}

// A rig whose scene is drawn and speed calibrated, as show preparation
// leaves it, with music and continuous mode off.
inline std::unique_ptr<Rig> showRig(const std::string& keys = "", HeadlessOptions options = {}) {
    auto rig = std::make_unique<Rig>(keys, options);
    sceneSetup(rig->state, *rig->machine);
    calibrate(rig->state, *rig->machine);
    rig->state.musicAnswer = "n";
    rig->state.continuousAnswer = "n";
    return rig;
}

inline std::string at(double seconds) {
    std::ostringstream s;
    s.precision(10);
    s << "{at " << seconds << "}";
    return s.str();
}

}  // namespace sv::test
