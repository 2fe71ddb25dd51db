// The program loop: screen after screen, with the error trap around each.
#include "shell/steps.h"

#include "editing/steps.h"
#include "show/steps.h"

namespace sv {

namespace {

Step runStep(Step step, State& state, Machine& machine) {
    switch (step) {
    case Step::Title: return titleScreen(state, machine);
    case Step::MainMenu: return mainMenu(state, machine);
    case Step::Construct: return constructionSet(state, machine);
    case Step::SkylineSelect: return skylineSelection(state, machine);
    case Step::SkylineEditor: return skylineEditor(state, machine);
    case Step::Demo: return demoSetup(state, machine);
    case Step::PrepareShow: return prepareShow(state, machine);
    case Step::RunShow: return runShow(state, machine);
    case Step::PostShow: return postShow(state, machine);
    case Step::Load: return loadDisplay(state, machine);
    case Step::Save: return saveDisplay(state, machine);
    case Step::Quit: machine.runExternal("return30.exe");
    case Step::LinkSummary: return linkSummary(state, machine);
    case Step::LinkShow: return linkShow(state, machine);
    }
    return Step::MainMenu;
}

}  // namespace

void run(State& state, Machine& machine, Step first) {
    if (first != Step::Title) machine.setF1Handler([&machine] { bossKey(machine); });
    Step step = first;
    for (;;) {
        try {
            step = runStep(step, state, machine);
        } catch (const PlatformError& e) {
            machine.logError(e.what());
            try {
                errorScreen(state, machine);
            } catch (const PlatformError&) {
                // A second failure on the error screen itself: go on regardless.
            }
            step = Step::PostShow;
        }
    }
}

}  // namespace sv
