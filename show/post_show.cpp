// Placeholder until the post-show menu lands.
#include "shell/steps.h"

namespace sv {
Step postShow(State& state, Machine& machine) {
    machine.playEvent(false);
    if (state.lastKey == "d") state.routineCount = 0;
    return Step::MainMenu;
}
}  // namespace sv
