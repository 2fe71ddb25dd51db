// Where the 4:3 picture goes in a window, and how it is scaled there.
// Pure arithmetic, no SDL, so it can be tested on its own.
#pragma once

#include <algorithm>

namespace sv::window {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The picture as a 1980s monitor showed it: 4:3, centred, with black
// borders where the window is of another shape. It is the largest 4:3
// rectangle that fits the window (its sides rounded to whole pixels), or
// with `wholeMultiples` the largest whole multiple of 320 x 240 that fits;
// a window smaller than 320 x 240 gets the largest 4:3 rectangle either way.
inline PixelRect pictureRect(int windowW, int windowH, bool wholeMultiples = false) {
    if (windowW <= 0 || windowH <= 0) return {};
    int n = wholeMultiples ? std::min(windowW / 320, windowH / 240) : 0;
    int w = 320 * n, h = 240 * n;
    if (n < 1) {
        if (static_cast<long long>(windowW) * 3 <= static_cast<long long>(windowH) * 4) {
            w = windowW;
            h = static_cast<int>((static_cast<long long>(windowW) * 3 + 2) / 4);
        } else {
            h = windowH;
            w = static_cast<int>((static_cast<long long>(windowH) * 4 + 1) / 3);
        }
    }
    return {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

// Whole-number factors for enlarging the source (nearest neighbour) to at
// least the picture's size; the last small step down to the picture is then
// smoothed, so every source row and column comes out equally thick and the
// only soft pixels are the single seams between them.
struct Prescale {
    int x = 1, y = 1;
    friend bool operator==(const Prescale&, const Prescale&) = default;
};

inline Prescale prescale(int sourceW, int sourceH, const PixelRect& picture) {
    auto up = [](int target, int source) { return source <= 0 ? 1 : std::max(1, (target + source - 1) / source); };
    return {up(picture.w, sourceW), up(picture.h, sourceH)};
}

// Whether that smoothed step is worth its cost: not where the picture is a
// whole multiple of the source (nearest neighbour is exact), nor where each
// source pixel covers five or more window pixels (rows of 5 and 6 pixels
// side by side no longer show).
inline bool needsSmoothing(int sourceW, int sourceH, const PixelRect& picture) {
    auto uneven = [](int target, int source) { return source > 0 && target % source != 0 && target < 5 * source; };
    return uneven(picture.w, sourceW) || uneven(picture.h, sourceH);
}

}  // namespace sv::window
