// Keys that arrive as key presses rather than typed text.
#pragma once

#include "machine/keys.h"

#include <SDL.h>

#include <optional>

namespace sv::window {

// Enter, Backspace, ESC, Tab and the extended keys (arrows, F1-F12, Home,
// End, PgUp, PgDn, Ins, Del, and the keypad's with Num Lock off). Printable
// keys are left to text input, which knows the keyboard layout and Shift.
std::optional<Key> keyFromKeysym(const SDL_Keysym& keysym);

}  // namespace sv::window
