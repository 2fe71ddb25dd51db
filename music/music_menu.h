// The music selection menu and the demo playlist.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

namespace sv {

void musicMenu(State& state, Machine& machine);
void setDemoPlaylist(State& state);

}  // namespace sv
