// The boss key (F1): blank the screen and leave at once.
#include "shell/steps.h"

namespace sv {

void bossKey(Machine& machine) {
    machine.cls();
    machine.runExternal("return30");
}

}  // namespace sv
