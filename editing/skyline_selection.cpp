// Placeholder until the skyline selection lands.
#include "shell/steps.h"

namespace sv {
Step skylineSelection(State&, Machine&) { return Step::MainMenu; }
}  // namespace sv
