// Fuzz target: a display file is read or refused, never more; what is read
// fits the program's lists and comes back unchanged through a save and a
// load, and through the program state.
#include "editing/display_file_format.h"
#include "shell/state.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto display = sv::parseDisplayFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!display) return 0;
    if (display->routines.size() > std::size_t{sv::MaxRoutines} || display->songs.size() > std::size_t{sv::MaxSongs})
        __builtin_trap();
    auto again = sv::parseDisplayFile(sv::writeDisplayFile(*display));
    if (!again || !(*again == *display)) __builtin_trap();
    sv::State state;
    sv::loadCatalogues(state);
    sv::applyDisplay(*display, state);
    if (!(sv::displayFromState(state) == *display)) __builtin_trap();
    return 0;
}
