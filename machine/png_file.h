// PNG files: the one writer of the program's pictures (screen dumps, the
// video's poster, the sprite bank's contact sheet, the icons) and the reader
// the tests compare pictures with. A library of its own (libpng), apart from
// the machine's, which links no outside library.
#pragma once

#include "machine/screen.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sv {

// Writes the image as an 8-bit RGB PNG; false when the file could not be
// written whole.
bool writePng(const std::string& path, const RgbImage& image);
// Writes width x height pixels, 4 bytes each (red, green, blue, alpha) row by
// row, as an 8-bit RGBA PNG; false when `rgba` is not that size or the file
// could not be written whole.
bool writeRgbaPng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);
// Reads a PNG as 8-bit RGB; nullopt when it cannot.
std::optional<RgbImage> readPng(const std::string& path);

}  // namespace sv
