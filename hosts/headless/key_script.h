// The key-script language of headless runs: keys to press, when to press
// them, and where to dump the screen.
#pragma once

#include "machine/keys.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

struct ScriptItem {
    enum class Kind { Press, Shot };
    // Waited: S seconds after the program began waiting for the key (a
    // blocking wait, not a poll), counted from the previous key read.
    enum class Timing { Asap, After, At, Waited };
    Kind kind = Kind::Press;
    Key key;           // Kind::Press: the key pressed
    std::string shot;  // Kind::Shot: the dump's name
    Timing timing = Timing::Asap;
    double seconds = 0;
};

// A malformed key script, with the position (0-based byte offset) of the fault.
struct ScriptError : std::runtime_error {
    ScriptError(std::size_t position, const std::string& what);
    std::size_t position;
};

std::vector<ScriptItem> parseKeyScript(std::string_view script);

}  // namespace sv
