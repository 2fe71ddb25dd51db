// Placeholder until playback lands.
#include "music/playback.h"

namespace sv {
std::span<const std::string_view> songFragments(int) { return {}; }
void emptyFragmentQueue(State& state) { state.fillCount = 0; }
void loadSong(State&, int) {}
void startPlayback(State&, Machine&) {}
void stopPlayback(Machine& machine) { machine.playEvent(false); }
}  // namespace sv
