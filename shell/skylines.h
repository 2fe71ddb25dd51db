// The skylines a display can stand in front of: the key that picks each on
// the skyline selection (and that a .fir keeps), the name it is listed by,
// how the scene draws it, and whether the user draws it (then its picture is
// the user skyline's slot, and a .sky file beside the .fir keeps it).
#pragma once

#include "shell/bank.h"

#include <array>
#include <span>
#include <string_view>

namespace sv {

struct Skyline {
    std::string_view key;   // as typed on the selection and saved in a .fir
    std::string_view name;  // as listed on the selection
    // Bank pieces: the slots from firstPiece on, each at its corner.
    Slot firstPiece = Slot::UserSkyline;
    std::span<const bank::Corner> corners;
    // Or an outline drawn with line commands from (0, 199), each string
    // going on from where the last one ended.
    std::span<const std::string_view> outline;
    bool drawnByUser = false;
};

namespace skylines {

inline constexpr std::array<std::string_view, 7> SanAntonioOutline = {
    "R80U2R9U6R6D4U6R9D8U2R4D2U2R4D4",      "U16R8D5U4R3D2L1D2U2R4D13U2R10",
    "u25l2u1r1u1r2C2u3d3C3r2d1r1d1l2d25R5", "U2R6U2R12D2U8R2U2R2D2D8U2R3U6R5U1R3D11",
    "U2R2D3U5R3U1R4D3U5R3D5U1R6D4",         "U12R2U2R5D2R2D5U9R1U1R1C2U4D4C3R1D1R1D4L1D7",
    "U7R12D10U1R6D2U1R6D1R9D2R75",
};

// In the order of the selection's list.
inline constexpr std::array<Skyline, 4> All = {{
    {"1", "New York City", Slot::NewYork1, bank::NewYorkCorners, {}, false},
    {"2", "San Antonio", Slot::UserSkyline, {}, SanAntonioOutline, false},
    {"3", "San Francisco", Slot::SanFrancisco1, bank::SanFranciscoCorners, {}, false},
    {"4", "Draw your own", Slot::UserSkyline, {}, {}, true},
}};

// The skyline a key or a saved choice names, or nullptr.
constexpr const Skyline* find(std::string_view key) {
    for (const Skyline& s : All)
        if (s.key == key) return &s;
    return nullptr;
}

// Whether the choice is the skyline the user draws (a display that needs its .sky).
constexpr bool drawnByUser(std::string_view key) {
    const Skyline* s = find(key);
    return s && s->drawnByUser;
}

// The demo's skyline, and the one an unknown or empty choice shows.
inline constexpr const Skyline& Demo = All[1];
inline constexpr const Skyline& Fallback = All[0];

static_assert(find("2") == &Demo && find("1") == &Fallback && !Fallback.drawnByUser);

}  // namespace skylines
}  // namespace sv
