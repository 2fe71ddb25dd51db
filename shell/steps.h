// The steps of the program and the shell's own screens. Control passes from
// screen to screen: each is a function that returns the next step; run()
// loops over them. The editing and show screens are declared in
// editing/steps.h and show/steps.h.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

namespace sv {

enum class Step {
    Title,
    MainMenu,
    Construct,
    SkylineSelect,
    SkylineEditor,
    Demo,
    PrepareShow,
    RunShow,
    PostShow,
    Load,
    Save,
    Quit,
    LinkSummary,  // a display opened from a link: its summary, then its show
    LinkShow,
};

// Runs the program from the title screen until it leaves (ProgramEnd).
void run(State& state, Machine& machine, Step first = Step::Title);

Step titleScreen(State& state, Machine& machine);
// What the title screen loads while it shows: the sprite bank (or
// BankMissing), the catalogues, the blank line. For a run that starts past it.
void loadProgramData(State& state, Machine& machine);
Step mainMenu(State& state, Machine& machine);
void errorScreen(State& state, Machine& machine);
[[noreturn]] void bossKey(Machine& machine);

}  // namespace sv
