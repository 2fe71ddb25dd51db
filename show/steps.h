// The show screens the program loop enters: the demo's set-up, preparing a
// show, running it, and the post-show menu.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"
#include "shell/steps.h"

namespace sv {

Step demoSetup(State& state, Machine& machine);
Step prepareShow(State& state, Machine& machine);
// Show preparation for a display opened from a link, without its questions:
// with its songs when it has some, once through.
Step linkShow(State& state, Machine& machine);
Step runShow(State& state, Machine& machine);
Step postShow(State& state, Machine& machine);

}  // namespace sv
