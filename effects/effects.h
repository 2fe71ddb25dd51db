// The firework effects, dispatched on the tool number.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

namespace sv {

// Runs the effect of `tool` for the current routine; any other tool number
// runs nothing.
void runEffect(State& state, Machine& machine, int tool);

}  // namespace sv
