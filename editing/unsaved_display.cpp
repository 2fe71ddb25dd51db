#include "editing/unsaved_display.h"

#include "machine/memory_image.h"
#include "shell/skylines.h"

#include <algorithm>
#include <utility>

namespace sv {

namespace {

bool endsWith(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

}  // namespace

UnsavedDisplay::UnsavedDisplay(std::vector<DisplayFile::Routine> ready) : ready_(std::move(ready)) {}

void UnsavedDisplay::kept(std::string_view name, std::string_view data) {
    if (endsWith(name, ".fir")) {
        keptDisplay_ = parseDisplayFile(data);
    } else if (endsWith(name, ".sky")) {
        const auto picture = decodeMemoryImage(data);
        keptSkyline_ = picture ? std::string(picture->begin(), picture->end()) : std::string();
    }
}

bool UnsavedDisplay::unsaved(const State& state) const {
    // Routines typed into the construction set count before it has ended.
    if (state.currentRoutine > state.routineCount) return true;
    const DisplayFile display = displayFromState(state);
    if (display.routines.empty() || display.routines == ready_) return false;
    if (!keptDisplay_ || display != *keptDisplay_) return true;
    if (!skylines::drawnByUser(display.skyline)) return false;
    // A hand-drawn skyline is kept when the last picture stored or read is it.
    const auto picture = state.images.bank(Slot::UserSkyline).bytes;
    const std::size_t n = std::min(picture.size(), keptSkyline_.size());
    return n == 0 ||
           !std::equal(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(n), keptSkyline_.begin(),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

}  // namespace sv
