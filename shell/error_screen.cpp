// The error screen: where every failing operation ends up.
#include "shell/steps.h"

namespace sv {

void errorScreen(State&, Machine& machine) {
    machine.cls();
    machine.textMode(40);
    machine.color(12);
    machine.beep();
    machine.locate(12, 12);
    machine.print("***** ERROR *****", true);
    machine.locate(15, 8);
    machine.print("press any key to continue.", true);
    // The key is not kept as the last key: a "d" here must not make the
    // post-show step forget the user's display as if it were the demo.
    // Mended: the original kept it there, and a "d" forgot the display.
    machine.waitAnyKey();
}

}  // namespace sv
