// Loading the sprite bank into the image area at start-up.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// Start-up cannot go on without the bank; main() prints the message and ends.
struct BankMissing {
    std::string message;
};

// The folders the bank is looked for in, in order, each once: the current
// folder, the data folder beside the running binary (its folder's
// ../share/starvello), the source tree's data folder in development builds,
// the configured install folder.
std::vector<std::string> bankLocations(std::string_view binary);
// The same for this process's own binary (/proc/self/exe).
std::vector<std::string> bankLocations();

// Loads the first bank file found into slots 1 onward; a slot the file does
// not reach stays zero. Throws BankMissing when no location has a valid bank.
void loadSpriteBank(State& state, Machine& machine);
// The same from the given places ("." is the machine's own folder).
void loadSpriteBank(State& state, Machine& machine, std::span<const std::string> places);

}  // namespace sv
