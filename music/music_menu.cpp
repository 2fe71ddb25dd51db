// Placeholder until the music menu lands.
#include "music/music_menu.h"

namespace sv {
void musicMenu(State& state, Machine&) { state.chosenSongs = 0; state.playlistLength = 0; }
void setDemoPlaylist(State& state) { state.playlist[1] = 1; state.playlist[2] = 2; state.chosenSongs = 2; }
}  // namespace sv
