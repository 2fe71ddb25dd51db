// PNG files: what is written reads back pixel for pixel, and a picture that
// cannot be written whole is reported.
#include "machine/png_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace sv {
namespace {

TEST(PngFile, RgbAndRgbaPicturesReadBackPixelForPixel) {
    test::TempDir dir;
    RgbImage image{3, 2, {0x000000, 0xffffff, 0x55ff55, 0xff5555, 0x0000aa, 0x123456}};
    ASSERT_TRUE(writePng(dir.file("rgb.png"), image));
    auto back = readPng(dir.file("rgb.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, image.pixels);

    // Opaque RGBA bytes: the same pixels.
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t p : image.pixels)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p), 255});
    ASSERT_TRUE(writeRgbaPng(dir.file("rgba.png"), 3, 2, rgba));
    back = readPng(dir.file("rgba.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, image.pixels);
}

TEST(PngFile, WhatCannotBeWrittenWholeIsReported) {
    test::TempDir dir;
    const std::vector<std::uint8_t> rgba(2 * 2 * 4, 255);
    EXPECT_FALSE(writeRgbaPng(dir.file("short.png"), 2, 3, rgba));  // fewer bytes than pixels
    EXPECT_FALSE(std::filesystem::exists(dir.file("short.png")));
    EXPECT_FALSE(writePng(dir.file("empty.png"), RgbImage{}));
    EXPECT_FALSE(writePng(dir.file("no/such/folder.png"), RgbImage{1, 1, {0}}));
    if (std::filesystem::exists("/dev/full")) {  // a disk that is full
        EXPECT_FALSE(writePng("/dev/full", RgbImage{64, 64, std::vector<std::uint32_t>(64 * 64, 0x123456)}));
    }
    EXPECT_FALSE(readPng(dir.file("missing.png")));
    EXPECT_FALSE(readPng(test::testFile("fixtures/display_example.fir")));
}

}  // namespace
}  // namespace sv
