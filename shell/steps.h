// The screens of the program. Control passes from screen to screen: each is a
// function that returns the next step; run() loops over them.
#pragma once

#include "platform/machine.h"
#include "shell/state.h"

#include <string>
#include <string_view>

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
};

// Runs the program from the title screen until it leaves (ProgramEnd).
void run(State& state, Machine& machine, Step first = Step::Title);

// shell/
Step titleScreen(State& state, Machine& machine);
Step mainMenu(State& state, Machine& machine);
void errorScreen(State& state, Machine& machine);
[[noreturn]] void bossKey(Machine& machine);
std::string lowerKey(std::string_view key);

// editing/
Step constructionSet(State& state, Machine& machine);
Step skylineSelection(State& state, Machine& machine);
Step skylineEditor(State& state, Machine& machine);
Step loadDisplay(State& state, Machine& machine);
Step saveDisplay(State& state, Machine& machine);

// show/
Step demoSetup(State& state, Machine& machine);
Step prepareShow(State& state, Machine& machine);
Step runShow(State& state, Machine& machine);
Step postShow(State& state, Machine& machine);

}  // namespace sv
