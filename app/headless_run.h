// A headless run (--headless): the key script, or the keys --show types,
// on the virtual clock, with the run's outputs; its exit status.
#pragma once

#include "app/options.h"

#include <span>

namespace sv {

// Runs the program headless as `o` says. `argv` is the whole command line,
// which an export's workers repeat. Returns the exit status the README
// lists: 0, 1 (an output or the sprite bank failed, an interruption), 3
// (past --max-seconds); usage errors exit 2 before the run.
int runHeadless(Options o, std::span<char* const> argv);

}  // namespace sv
