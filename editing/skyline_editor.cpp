// Placeholder until the skyline editor lands.
#include "shell/steps.h"

namespace sv {
Step skylineEditor(State&, Machine&) { return Step::PrepareShow; }
}  // namespace sv
