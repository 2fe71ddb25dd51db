// Placeholder until show preparation lands.
#include "shell/steps.h"

namespace sv {
Step prepareShow(State&, Machine&) { return Step::MainMenu; }
}  // namespace sv
