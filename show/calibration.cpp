// Placeholder until calibration lands.
#include "show/calibration.h"

namespace sv {
float delayUnitFor(float) { return 50; }
void calibrate(State& state, Machine&) { state.calibrationTime = 0.9f; state.delayUnit = 50; }
}  // namespace sv
