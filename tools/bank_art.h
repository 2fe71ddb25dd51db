// The sprite bank's pictures, drawn in code: every slot's image, the whole
// bank as the program loads it, and a contact sheet for looking at them.
#pragma once

#include "machine/screen.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sv::art {

// A picture of 2-bit pixels (colours 0-3), row by row.
struct Picture {
    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0) {}

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    int at(int x, int y) const { return inside(x, y) ? pixels[static_cast<std::size_t>(y * width + x)] : 0; }
    void set(int x, int y, int colour) {
        if (inside(x, y)) pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(colour & 3);
    }
};

// The picture of a bank slot before Slot::UserSkyline (that one is the
// user's and is not drawn).
Picture slotPicture(int slot);

// A picture in the image-buffer layout the screen puts.
std::vector<std::uint8_t> encode(const Picture& picture);
Picture decode(std::span<const std::uint8_t> image);

// Slots 1-36 back to back at their offsets: the bank file's payload.
std::vector<std::uint8_t> buildBank();

// Every slot 4x in both palettes, the partners overlaid, and the assembled
// flag and skylines.
RgbImage contactSheet(std::span<const std::uint8_t> bank);

}  // namespace sv::art
