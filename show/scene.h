// The scene: a skyline and the fixed star field, and the background snapshot
// of rows 0-169 that restores it.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

namespace sv {

// Clears, graphics mode, skyline, star field, snapshot.
void sceneSetup(State& state, Machine& machine);
// Copy-puts the background snapshot at (0, 0).
void restoreScene(State& state, Machine& machine);

}  // namespace sv
