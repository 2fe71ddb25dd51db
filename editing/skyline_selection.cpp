// The skyline selection: one of three cities, or a skyline drawn by hand.
#include "editing/steps.h"
#include "shell/skylines.h"
#include "shell/text_lines.h"

#include <string>

namespace sv {

Step skylineSelection(State& state, Machine& machine) {
    if (state.currentRoutine == 0) return Step::MainMenu;
    state.routineCount = state.currentRoutine;

    machine.cls();
    machine.textMode(40);
    static constexpr TextLine Heading[] = {{8, 9, 14, "SKYLINES AVAILABLE ARE:"}};
    static constexpr TextLine Question[] = {{19, 13, 14, "Your choice ??"}};
    // The list: every other row from row 10 on, above the question.
    constexpr int ListTop = 10;
    static_assert(ListTop + 2 * (static_cast<int>(skylines::All.size()) - 1) < Question[0].row);
    printLines(machine, Heading);
    for (std::size_t i = 0; i < skylines::All.size(); ++i) {
        const Skyline& skyline = skylines::All[i];
        const std::string text = std::string(skyline.key) + ") " + std::string(skyline.name);
        const TextLine line[] = {{ListTop + 2 * static_cast<int>(i), 12, 3, text}};
        printLines(machine, line);
    }
    printLines(machine, Question);

    for (;;) {
        state.skylineChoice = machine.waitKey();
        if (const Skyline* chosen = skylines::find(state.skylineChoice))
            return chosen->drawnByUser ? Step::SkylineEditor : Step::PrepareShow;
    }
}

}  // namespace sv
