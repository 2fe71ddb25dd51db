// The key script of --show: one run of a display from the title to the menu
// that follows its show, typed with the pauses of someone at the keyboard so
// that a recording shows every screen on the way.
#pragma once

#include "hosts/headless/key_script.h"

#include <string_view>
#include <vector>

namespace sv {

// `display`: the name as typed at the load prompt, or "demo" for the demo
// display. The music question is answered y when `withMusic`, the
// continuous question n.
std::vector<ScriptItem> showScript(std::string_view display, bool withMusic);

// Appends a user's script to the show's: its keys and untimed shots wait
// until the program waits for a key after the show, its {after S} counting
// from that moment; its {at S} items keep their times.
void appendAfterShow(std::vector<ScriptItem>& show, std::vector<ScriptItem> user);

}  // namespace sv
