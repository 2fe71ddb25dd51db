// The editing screens the program loop enters: the construction set, the
// skyline selection and editor, loading and saving a display.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"
#include "shell/steps.h"

namespace sv {

Step constructionSet(State& state, Machine& machine);
Step skylineSelection(State& state, Machine& machine);
Step skylineEditor(State& state, Machine& machine);
Step loadDisplay(State& state, Machine& machine);
Step saveDisplay(State& state, Machine& machine);
// The summary of a display opened from a link (put in the state before):
// its routines, skyline and songs, until a key plays it.
Step linkSummary(State& state, Machine& machine);

}  // namespace sv
