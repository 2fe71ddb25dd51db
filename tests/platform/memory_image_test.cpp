#include "platform/memory_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sv {
namespace {

TEST(MemoryImages, FormatRoundTripAndBadFilesFail) {
    std::vector<std::uint8_t> bytes = {1, 2, 3, 0xFD, 0x1A};
    std::string file = encodeMemoryImage(bytes);
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xFD);
    EXPECT_EQ(file[5], 5);
    auto back = decodeMemoryImage(file);
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::equal(back->begin(), back->end(), bytes.begin(), bytes.end()));
    EXPECT_TRUE(decodeMemoryImage(file + "\x1a"));  // the old end-of-file mark
    for (std::string bad : {std::string(), file.substr(0, 6), file.substr(0, 11), file + "xy", "X" + file.substr(1)})
        EXPECT_FALSE(decodeMemoryImage(bad)) << bad.size();
}

}  // namespace
}  // namespace sv
