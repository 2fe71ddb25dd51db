// Placeholder until the effects land.
#include "effects/effects.h"

namespace sv {
void runEffect(State&, Machine&, int) {}
}  // namespace sv
