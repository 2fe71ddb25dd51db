// The show screens the program loop enters: the demo's set-up, preparing a
// show, running it, and the post-show menu.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"
#include "shell/steps.h"

namespace sv {

Step demoSetup(State& state, Machine& machine);
Step prepareShow(State& state, Machine& machine);
// Show preparation for a show no one sits at: no questions, the music and
// continuous answers as the state holds them ("y" plays the demo's or the
// display's own songs, never the music menu). The fresh scene stays up for
// `holdSeconds` before the sparkle.
Step prepareUnattended(State& state, Machine& machine, double holdSeconds);
// Show preparation for a display opened from a link, once the person there
// has pressed a key: no questions, its own songs when it has some, once
// through (again and again when the continuous answer is already "y").
Step linkShow(State& state, Machine& machine);
Step runShow(State& state, Machine& machine);
Step postShow(State& state, Machine& machine);

}  // namespace sv
