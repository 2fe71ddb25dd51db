// Show preparation: draws the scene, asks about music and continuous mode,
// throws the opening sparkle, calibrates and hands over to the show runner.
#include "music/music_menu.h"
#include "show/calibration.h"
#include "show/opening_sparkle.h"
#include "show/scene.h"
#include "show/steps.h"

namespace sv {

namespace {

// Waits for "y" or "n" (either case), ignoring every other key.
std::string askYesNo(Machine& machine) {
    for (;;) {
        std::string answer = lowerKey(machine.waitKey());
        if (answer == "y" || answer == "n") return answer;
    }
}

// The answers given beforehand; empty: the question is asked.
struct Answers {
    std::string music, continuous;
};

Step prepare(State& state, Machine& machine, const Answers& given) {
    if (state.routineCount <= 0) return Step::MainMenu;

    sceneSetup(state, machine);
    machine.reseedFromTimer();

    if (given.music.empty()) {
        machine.locate(12, 13);
        machine.print("MUSIC ??? (y/n) ", true);
    }
    state.musicAnswer = given.music.empty() ? askYesNo(machine) : given.music;
    if (state.musicAnswer == "y") {
        if (state.demoChosen()) {
            setDemoPlaylist(state);
        } else if (state.playlistLength == 0) {
            // The menu uses the text screen: draw the scene again afterwards.
            musicMenu(state, machine);
            sceneSetup(state, machine);
            machine.reseedFromTimer();
        } else {
            state.chosenSongs = state.playlistLength;
        }
    }

    if (given.continuous.empty()) {
        machine.locate(14, 11);
        machine.print("CONTINUOUS ??? (y/n)", true);
    }
    state.continuousAnswer = given.continuous.empty() ? askYesNo(machine) : given.continuous;
    // From here the scene is the show's (the page's screen reader hears it so).
    machine.describe("the show is running");

    openingSparkle(state, machine);
    // Wipes the sparkle and the questions printed after the snapshot.
    restoreScene(state, machine);
    calibrate(state, machine);
    return Step::RunShow;
}

}  // namespace

Step prepareShow(State& state, Machine& machine) { return prepare(state, machine, {}); }

Step linkShow(State& state, Machine& machine) {
    return prepare(state, machine, {state.playlistLength > 0 ? "y" : "n", "n"});
}

}  // namespace sv
