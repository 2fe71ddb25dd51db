// Placeholder until the demo set-up lands.
#include "shell/steps.h"

namespace sv {
Step demoSetup(State&, Machine&) { return Step::MainMenu; }
}  // namespace sv
