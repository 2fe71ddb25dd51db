// Show preparation: draws the scene, asks about music and continuous mode,
// throws the opening sparkle, calibrates and hands over to the show runner;
// and the same without the questions, for the screensaver.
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

// The rest of the preparation, once the answers are in: the sparkle over
// the sky, the scene restored, the speed calibrated.
Step openShow(State& state, Machine& machine) {
    // From here the scene is the show's (the page's screen reader hears it so).
    machine.describe("the show is running");
    openingSparkle(state, machine);
    // Wipes the sparkle and anything printed after the snapshot.
    restoreScene(state, machine);
    calibrate(state, machine);
    return Step::RunShow;
}

}  // namespace

Step prepareShow(State& state, Machine& machine) {
    if (state.routineCount <= 0) return Step::MainMenu;

    sceneSetup(state, machine);
    machine.reseedFromTimer();

    machine.locate(12, 13);
    machine.print("MUSIC ??? (y/n) ", true);
    state.musicAnswer = askYesNo(machine);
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

    machine.locate(14, 11);
    machine.print("CONTINUOUS ??? (y/n)", true);
    state.continuousAnswer = askYesNo(machine);
    return openShow(state, machine);
}

Step prepareUnattended(State& state, Machine& machine, double holdSeconds) {
    if (state.routineCount <= 0) return Step::PostShow;
    sceneSetup(state, machine);
    machine.reseedFromTimer();
    if (state.musicAnswer == "y") {
        if (state.demoChosen())
            setDemoPlaylist(state);
        else
            state.chosenSongs = state.playlistLength;  // none: no music
    }
    machine.pause(holdSeconds);
    return openShow(state, machine);
}

Step linkShow(State& state, Machine& machine) {
    state.musicAnswer = state.playlistLength > 0 ? "y" : "n";
    if (state.continuousAnswer != "y") state.continuousAnswer = "n";  // "y": a link to loop
    return prepareUnattended(state, machine, 0);
}

}  // namespace sv
