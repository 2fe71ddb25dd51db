// The opening sparkle thrown over the sky before a show.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

namespace sv {

// 700 copy-puts of bank image 8 at random corners in x 50-250, y 50-130.
void openingSparkle(State& state, Machine& machine);

}  // namespace sv
