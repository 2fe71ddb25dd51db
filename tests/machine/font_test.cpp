#include "machine/font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sv {
namespace {

// Every character but the three blanks (0, the space and 255) draws
// something, including those the console font lacks and the build draws.
TEST(Font, EveryCharacterButTheBlanksHasAGlyph) {
    for (int c = 0; c < 256; ++c) {
        const Glyph& g = glyph(static_cast<std::uint8_t>(c));
        const bool blank = std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; });
        EXPECT_EQ(blank, c == 0 || c == 32 || c == 255) << c;
    }
}

}  // namespace
}  // namespace sv
