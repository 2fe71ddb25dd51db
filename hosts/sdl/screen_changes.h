// What the window needs to know of a screen to draw only what changed (beside
// samePicture in machine/screen.h): whether it has blinking text, and which
// rows of a rendered picture differ. Pure, no SDL.
#pragma once

#include "hosts/sdl/picture_scaler.h"
#include "machine/screen.h"

#include <algorithm>
#include <optional>

namespace sv::window {

// Whether the screen shows text that blinks (blank cells in a blinking
// colour look the same in both phases).
inline bool hasBlinkingText(const Screen& screen) {
    if (screen.isGraphics()) return false;
    for (int row = 1; row <= Screen::Rows; ++row) {
        for (int col = 1; col <= screen.columns(); ++col) {
            const Cell& c = screen.cell(row, col);
            bool blank = c.ch == ' ' || c.ch == 0 || c.ch == 255;
            if (c.fg >= 16 && !blank) return true;
        }
    }
    return false;
}

// The rows of `after` that differ from `before`: all of them when the sizes
// differ, nothing when the pictures are the same.
inline std::optional<RowSpan> changedRows(const RgbImage& before, const RgbImage& after) {
    if (after.height <= 0) return std::nullopt;
    if (before.width != after.width || before.height != after.height || before.pixels.size() != after.pixels.size())
        return RowSpan{0, after.height - 1};
    auto w = static_cast<std::size_t>(after.width);
    auto same = [&](int y) {
        auto from = static_cast<std::size_t>(y) * w;
        return std::equal(before.pixels.begin() + static_cast<std::ptrdiff_t>(from),
                          before.pixels.begin() + static_cast<std::ptrdiff_t>(from + w),
                          after.pixels.begin() + static_cast<std::ptrdiff_t>(from));
    };
    int first = 0;
    while (first < after.height && same(first)) ++first;
    if (first == after.height) return std::nullopt;
    int last = after.height - 1;
    while (same(last)) --last;
    return RowSpan{first, last};
}

}  // namespace sv::window
