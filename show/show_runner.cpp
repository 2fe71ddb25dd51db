// The show runner: starts the music, runs each routine's effect, lets ESC stop
// the show between routines and holds every routine to the cumulative schedule
// of tool seconds. In continuous mode it starts over, music included.
#include "effects/effects.h"
#include "music/playback.h"
#include "show/scene.h"
#include "show/steps.h"

#include <algorithm>

namespace sv {

namespace {

bool escPressed(Machine& machine) { return machine.pollKey() == Key(1, keys::Esc); }

// Seconds since `start` on a timer that starts again at 0 at midnight.
// Mended: the original's elapsed time went negative across midnight.
double elapsedSince(Machine& machine, double start) { return timeOfDayElapsed(start, machine.timer()); }

void startMusic(State& state, Machine& machine) {
    if (state.musicAnswer == "n") return;
    state.playlistLength = state.chosenSongs;
    if (state.playlistLength <= 0) return;
    emptyFragmentQueue(state);
    // Mended: a display file's playlist length ran the original past its 15 entries.
    const int songs = std::min<int>(state.playlistLength, MaxSongs);
    for (int j = 1; j <= songs; ++j) loadSong(state, state.playlist[j]);
    startPlayback(state, machine);
}

}  // namespace

Step runShow(State& state, Machine& machine) {
    // The lists hold MaxRoutines routines, so at most that many run. With none there is
    // nothing to show, and a continuous show of nothing would never poll ESC.
    // Mended: the original took a display file's count as it came.
    const int count = std::min<int>(state.routineCount, MaxRoutines);
    if (count <= 0) return Step::PostShow;
    machine.describe("the show is running");

    for (;;) {
        startMusic(state, machine);

        const double cycleStart = machine.timer();
        state.currentRoutine = 0;
        float schedule = 0;
        for (int k = 1; k <= count; ++k) {
            if (escPressed(machine)) return Step::PostShow;
            state.currentRoutine = static_cast<std::int16_t>(k);
            const int tool = state.toolNumber[k];
            runEffect(state, machine, tool);
            if (escPressed(machine)) return Step::PostShow;

            schedule += state.tool(tool).seconds;
            while (elapsedSince(machine, cycleStart) < schedule) machine.waitPass();
        }
        restoreScene(state, machine);
        if (state.continuousAnswer != "y") return Step::PostShow;
    }
}

}  // namespace sv
