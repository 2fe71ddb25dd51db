// The skyline selection: one of three cities, or a skyline drawn by hand.
#include "editing/steps.h"
#include "shell/text_lines.h"

namespace sv {

Step skylineSelection(State& state, Machine& machine) {
    if (state.currentRoutine == 0) return Step::MainMenu;
    state.routineCount = state.currentRoutine;

    machine.cls();
    machine.textMode(40);
    static constexpr TextLine Screen[] = {
        {8, 9, 14, "SKYLINES AVAILABLE ARE:"}, {10, 12, 3, "1) New York City"}, {12, 12, 3, "2) San Antonio"},
        {14, 12, 3, "3) San Francisco"},       {16, 12, 3, "4) Draw your own"}, {19, 13, 14, "Your choice ??"},
    };
    printLines(machine, Screen);

    for (;;) {
        state.skylineChoice = machine.waitKey();
        if (state.skylineChoice == "1" || state.skylineChoice == "2" || state.skylineChoice == "3")
            return Step::PrepareShow;
        if (state.skylineChoice == "4") return Step::SkylineEditor;
    }
}

}  // namespace sv
