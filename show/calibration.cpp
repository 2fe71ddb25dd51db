// Speed calibration: times the delay loop the effects use and derives the
// delay unit from which every effect computes its step delays.
#include "show/calibration.h"

namespace sv {

namespace {
constexpr long CalibrationPasses = 10000;
}  // namespace

float delayUnitFor(float calibrationTime) {
    const float t = calibrationTime;
    // Strict comparisons against the single-precision thresholds; anything
    // below 0.3 (including 0 and a negative time) gives 800 without dividing.
    if (t < 0.3f) return 800;
    if (t < 0.4f) return 400;
    if (t < 0.5f) return 300;
    if (t < 0.6f) return 200;
    if (t < 0.7f) return 150;
    return 45.0f / t;
}

void calibrate(State& state, Machine& machine) {
    float total = 0;
    for (int i = 0; i < 2; ++i) {
        const double t0 = machine.timer();
        machine.delay(CalibrationPasses);
        const double t1 = machine.timer();
        // The timer starts again at 0 at midnight; a timing that spans it
        // measures the same loop, not a negative time.
        // Mended: the original measured a negative time, and its delay unit
        // of 800 then slowed every effect of the show about sixteenfold.
        total += static_cast<float>(timeOfDayElapsed(t0, t1));
    }
    state.calibrationTime = total * 0.5f;
    state.delayUnit = delayUnitFor(state.calibrationTime);
}

}  // namespace sv
