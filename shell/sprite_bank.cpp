#include "shell/sprite_bank.h"

#include "platform/memory_image.h"

#include <algorithm>

namespace sv {

std::vector<std::string> bankLocations() {
    return {".", STARVELLO_SOURCE_DATA, STARVELLO_INSTALL_DATA};
}

void loadSpriteBank(State& state, Machine& machine) {
    std::string looked;
    for (const std::string& folder : bankLocations()) {
        try {
            if (folder == ".") {
                machine.loadMemoryImage("GLIMMIX.bin", state.images.bankArea());
                return;
            }
            DiskFiles data(folder);
            if (auto file = data.read("GLIMMIX.bin")) {
                if (auto payload = decodeMemoryImage(*file)) {
                    auto area = state.images.bankArea();
                    std::copy_n(payload->begin(), std::min(payload->size(), area.size()), area.begin());
                    return;
                }
            }
        } catch (const PlatformError&) {
        }
        looked += (looked.empty() ? "" : ", ") + (folder == "." ? std::string("the current folder") : folder);
    }
    throw BankMissing{"starvello: cannot load the sprite bank GLIMMIX.bin (looked in: " + looked + ")"};
}

}  // namespace sv
