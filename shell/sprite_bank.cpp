#include "shell/sprite_bank.h"

#include "machine/memory_image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace sv {

std::vector<std::string> bankLocations(std::string_view binary) {
    std::vector<std::string> places{"."};
    auto add = [&places](const std::filesystem::path& folder) {
        std::string name = folder.lexically_normal().string();
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        if (!name.empty() && std::find(places.begin(), places.end(), name) == places.end()) places.push_back(name);
    };
    // Beside the binary first, so that an installed or unpacked copy uses its
    // own bank wherever it lives.
    if (!binary.empty()) add(std::filesystem::path(binary).parent_path() / STARVELLO_DATA_FROM_BINARY);
#if STARVELLO_LOOK_IN_SOURCE_TREE
    add(STARVELLO_SOURCE_DATA);
#endif
    add(STARVELLO_INSTALL_DATA);
    return places;
}

std::vector<std::string> bankLocations() {
    std::error_code error;
    std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    return bankLocations(error ? std::string() : binary.string());
}

void loadSpriteBank(State& state, Machine& machine) { loadSpriteBank(state, machine, bankLocations()); }

void loadSpriteBank(State& state, Machine& machine, std::span<const std::string> places) {
    std::string looked;
    for (const std::string& folder : places) {
        try {
            if (folder == ".") {
                machine.loadMemoryImage("GLIMMIX.bin", state.images.bankArea());
                return;
            }
            DiskFiles data(folder);
            auto area = state.images.bankArea();
            if (auto file = data.read("GLIMMIX.bin", memoryImageFileBytes(area.size()))) {
                if (auto payload = decodeMemoryImage(*file)) {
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
