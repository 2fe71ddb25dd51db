// Background playback: the fragment queue, the song loaders, start playback
// and the play-event handler.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

#include <span>
#include <string_view>

namespace sv {

// Start playback asks for the play event when fewer notes than this wait.
constexpr int PlayThreshold = 4;

// Fill count = 0.
void emptyFragmentQueue(State& state);
// Appends song `song`'s fragments after the fill count: the whole song, or
// nothing when it is not a song or would not fit in the FragmentSlots slots.
void loadSong(State& state, int song);
// Arms the play event and hands fragment 1 to the sound service; each play
// event then hands over the next fragment, and the one after the last turns
// the event off. Does nothing when the queue is empty.
void startPlayback(State& state, Machine& machine);
// The play-event handler: the next fragment, or the event off after the last.
void playNextFragment(State& state, Machine& machine);
// Switches the play event off; no further fragment is queued.
void stopPlayback(Machine& machine);

}  // namespace sv
