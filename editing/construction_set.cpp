// Placeholder until the construction set lands.
#include "shell/steps.h"

namespace sv {
Step constructionSet(State&, Machine&) { return Step::MainMenu; }
}  // namespace sv
