// The 8 x 8 glyphs of code page 437, compiled in from the console font.
#pragma once

#include <array>
#include <cstdint>

namespace sv {

using Glyph = std::array<std::uint8_t, 8>;  // rows top first, leftmost pixel in bit 7
const Glyph& glyph(std::uint8_t c);

}  // namespace sv
