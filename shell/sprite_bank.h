// Loading the sprite bank into the image area at start-up.
#pragma once

#include "platform/machine.h"
#include "shell/state.h"

#include <string>
#include <vector>

namespace sv {

// Start-up cannot go on without the bank; main() prints the message and ends.
struct BankMissing {
    std::string message;
};

// The folders the bank is looked for in, in order: the current folder, the
// source tree's data folder, the installed data folder.
std::vector<std::string> bankLocations();

// Loads the first bank file found into slots 1 onward; a slot the file does
// not reach stays zero. Throws BankMissing when no location has a valid bank.
void loadSpriteBank(State& state, Machine& machine);

}  // namespace sv
