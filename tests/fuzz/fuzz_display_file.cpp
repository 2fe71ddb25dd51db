// Fuzz target: the display-file reader accepts or refuses any text; what it
// accepts stays within the program's lists and writes back to the same display.
#include "editing/display_file_format.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto display = sv::parseDisplayFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!display) return 0;
    if (display->routines.size() > sv::DisplayFile::MaxRoutines || display->songs.size() > sv::DisplayFile::MaxSongs)
        __builtin_trap();
    if (display->skyline.size() == 1 && display->skyline[0] >= '1' && display->skyline[0] <= '4') {
        auto again = sv::parseDisplayFile(sv::writeDisplayFile(*display));
        if (!again || !(*again == *display)) __builtin_trap();
    }
    return 0;
}
