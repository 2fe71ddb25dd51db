// Placeholder until the show runner lands.
#include "shell/steps.h"

namespace sv {
Step runShow(State&, Machine&) { return Step::PostShow; }
}  // namespace sv
