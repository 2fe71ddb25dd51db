// Placeholder until display files land.
#include "shell/steps.h"

namespace sv {
Step loadDisplay(State&, Machine&) { return Step::MainMenu; }
Step saveDisplay(State&, Machine&) { return Step::PostShow; }
}  // namespace sv
