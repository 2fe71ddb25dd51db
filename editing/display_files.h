// Reading a saved display: NAME.fir holds the display program, the skyline
// choice and the playlist; NAME.sky the hand-drawn skyline image of a
// display with skyline "4".
#pragma once

#include "editing/display_file_format.h"
#include "machine/files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sv {

struct SavedDisplay {
    DisplayFile display;
    // Skyline "4": the picture as NAME.sky brings it, the 3300 bytes the
    // user skyline's slot keeps.
    std::vector<std::uint8_t> sky;
};

// Reads and checks display NAME as the load screen loads it, changing
// nothing. Fails (nullopt, with the reason in *reason) when NAME is not one
// the load prompt takes, when NAME.fir cannot be read or parsed (or is
// longer than any display), or when the skyline "4" of the display has no
// readable NAME.sky that fills the skyline picture.
std::optional<SavedDisplay> readDisplay(Files& files, const std::string& name, std::string* reason = nullptr);

}  // namespace sv
