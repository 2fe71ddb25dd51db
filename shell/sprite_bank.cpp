#include "shell/sprite_bank.h"

namespace sv {

std::vector<std::string> bankLocations() {
    return {"GLIMMIX.bin", STARVELLO_SOURCE_DATA "/GLIMMIX.bin", STARVELLO_INSTALL_DATA "/GLIMMIX.bin"};
}

void loadSpriteBank(State& state, Machine& machine) {
    std::string looked;
    for (const std::string& place : bankLocations()) {
        try {
            machine.loadMemoryImage(place, state.images.bankArea());
            return;
        } catch (const PlatformError&) {
            looked += (looked.empty() ? "" : ", ") + place;
        }
    }
    throw BankMissing{"starvello: cannot load the sprite bank GLIMMIX.bin (looked in: " + looked + ")"};
}

}  // namespace sv
