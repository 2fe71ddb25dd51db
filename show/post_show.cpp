// The post-show step, where every show ends and the error screen resumes:
// forgets a demo, then offers the post-show menu for a user's display.
#include "music/playback.h"
#include "shell/text_lines.h"
#include "show/steps.h"

#include <string_view>

namespace sv {

namespace {

// Printed in this order; on screen the options read (a), (s), (c), (r), (d), (q).
constexpr TextLine Menu[] = {
    {4, 8, 4, "STARVELLO", true},
    {7, 15, 14, "Options are:", true},
    {10, 7, 3, "(a) see this display again", true},
    {18, 7, 3, "(d) run demo display, 168 sec.", true},
    {16, 7, 3, "(r) run a display from disk", true},
    {14, 7, 3, "(c) construct a new display", true},
    {12, 7, 3, "(s) save this display on disk", true},
    {20, 7, 3, "(q) quit (return to system)", true},
    {23, 14, 14, "Your choice ??", false},
};

}  // namespace

Step postShow(State& state, Machine& machine) {
    machine.color(0, 0);
    machine.cls();
    stopPlayback(machine);
    machine.textMode(40);

    if (state.demoChosen()) {
        state.routineCount = 0;
        state.playlistLength = 0;
    }
    if (state.routineCount <= 0) return Step::MainMenu;

    printLines(machine, Menu);

    for (;;) {
        state.lastKey = lowerKey(machine.waitKey());
        const std::string& key = state.lastKey;
        if (key == "a") return Step::PrepareShow;
        if (key == "d") return Step::Demo;
        if (key == "r") return Step::Load;
        if (key == "c") return Step::Construct;
        if (key == "s") {
            machine.cls();
            return Step::Save;
        }
        if (key == "q") machine.runExternal("return30");
    }
}

}  // namespace sv
