// The skyline selection: one of three cities, or a skyline drawn by hand.
#include "shell/steps.h"

namespace sv {

Step skylineSelection(State& state, Machine& machine) {
    if (state.currentRoutine == 0) return Step::MainMenu;
    state.routineCount = state.currentRoutine;

    machine.cls();
    machine.textMode(40);
    machine.color(14);
    machine.locate(8, 9);
    machine.print("SKYLINES AVAILABLE ARE:");
    machine.color(3);
    machine.locate(10, 12);
    machine.print("1) New York City");
    machine.locate(12, 12);
    machine.print("2) San Antonio");
    machine.locate(14, 12);
    machine.print("3) San Francisco");
    machine.locate(16, 12);
    machine.print("4) Draw your own");
    machine.color(14);
    machine.locate(19, 13);
    machine.print("Your choice ??");

    for (;;) {
        state.skylineChoice = machine.waitKey();
        if (state.skylineChoice == "1" || state.skylineChoice == "2" || state.skylineChoice == "3")
            return Step::PrepareShow;
        if (state.skylineChoice == "4") return Step::SkylineEditor;
    }
}

}  // namespace sv
