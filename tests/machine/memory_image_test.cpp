/*
 * Checks the coding of bytes as a memory image file: a 7-byte header, then the data, with decoding
 * giving nothing unless the two agree.
 */
#include "machine/memory_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace sv {
namespace {

TEST(MemoryImages, FormatRoundTripAndBadFilesFail) {
    // The data holds 0xFD and 0x1A, the header's first byte and the end mark, which must pass
    // through as plain data.
    std::vector<std::uint8_t> bytes = {1, 2, 3, 0xFD, 0x1A};
    std::string file = encodeMemoryImage(bytes);
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xFD);
    EXPECT_EQ(file[5], 5);
    auto back = decodeMemoryImage(file);
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::equal(back->begin(), back->end(), bytes.begin(), bytes.end()));
    EXPECT_TRUE(decodeMemoryImage(file + "\x1a"));  // the old end-of-file mark
    // In turn: empty, cut inside the header, one data byte short, two bytes too many, and a wrong
    // first byte.
    for (std::string bad : {std::string(), file.substr(0, 6), file.substr(0, 11), file + "xy", "X" + file.substr(1)})
        EXPECT_FALSE(decodeMemoryImage(bad)) << bad.size();
}

TEST(MemoryImages, TheLargestImageRoundTripsAndALargerOneIsRefused) {
    const std::vector<std::uint8_t> largest(MaxMemoryImageBytes, 0x5A);
    const std::string file = encodeMemoryImage(largest);
    ASSERT_EQ(file.size(), 7 + largest.size());
    auto back = decodeMemoryImage(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), largest.size());
    EXPECT_THROW(encodeMemoryImage(std::vector<std::uint8_t>(MaxMemoryImageBytes + 1)), std::length_error);
}

}  // namespace
}  // namespace sv
