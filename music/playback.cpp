// Background playback: the show runner fills the fragment queue song by song,
// start playback hands the first fragment to the sound service, and the play
// event hands over each following one when the music queue runs low.
#include "music/playback.h"

#include "music/songs.h"

namespace sv {

void emptyFragmentQueue(State& state) { state.fillCount = 0; }

void loadSong(State& state, int song) {
    const auto fragments = songFragments(song);
    // A playlist from a display file may bring more than the queue holds:
    // a song that does not fit whole is left out. Mended: the original had
    // no check, and would fill on past the queue's last slot.
    if (fragments.empty() || state.fillCount < 0 ||
        state.fillCount + static_cast<int>(fragments.size()) > FragmentSlots)
        return;
    for (std::string_view f : fragments) state.fragments[static_cast<std::size_t>(++state.fillCount)] = f;
}

void startPlayback(State& state, Machine& machine) {
    if (state.fillCount < 1) return;
    machine.playEvent(true);
    state.playPosition = 1;
    machine.setPlayEvent(PlayThreshold, [&state, &machine] { playNextFragment(state, machine); });
    machine.playMusic(state.fragments[1]);
}

void playNextFragment(State& state, Machine& machine) {
    ++state.playPosition;
    // Past the last filled slot (or, should the queue have been refilled
    // shorter meanwhile, beyond it): the music has all been handed over.
    if (state.playPosition > state.fillCount || state.playPosition > FragmentSlots || state.playPosition < 1) {
        machine.playEvent(false);
        return;
    }
    machine.playMusic(state.fragments[static_cast<std::size_t>(state.playPosition)]);
}

void stopPlayback(Machine& machine) { machine.playEvent(false); }

}  // namespace sv
