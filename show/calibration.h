// Speed calibration: times a delay loop of 10000 passes and derives the delay
// unit that paces every effect.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

namespace sv {

float delayUnitFor(float calibrationTime);
void calibrate(State& state, Machine& machine);

}  // namespace sv
