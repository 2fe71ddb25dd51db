// Reading a saved display as the load screen and --show both read it: each
// refusal with its reason, and the skyline picture that fills its slot.
#include "editing/display_files.h"
#include "machine/memory_image.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace sv {
namespace {

void put(const test::TempDir& dir, const std::string& name, std::string_view data) {
    std::ofstream(dir.file(name), std::ios::binary) << data;
}

const std::string SkylineFour = " 1  4  0 \r\n 1  1 \r\n";

TEST(ReadDisplay, RefusesWhatTheLoadScreenRefuses) {
    struct Case {
        const char* what;
        std::string name;
        std::string fir;  // written as NAME.fir unless empty
        std::string sky;  // written as NAME.sky unless empty
        const char* reason;
    };
    const std::string longName(256, 'a');
    for (const Case& c : {
             Case{"a name longer than the prompt takes", longName, "", "", "too long for the load prompt"},
             Case{"a control character", "a\tb", "", "", "characters the load prompt does not take"},
             Case{"no .fir", "gone", "", "", "no such display"},
             Case{"a .fir that ends early", "short", " 3 ", "", "ends early"},
             Case{"skyline 4 without its .sky", "nosky", SkylineFour, "", "nosky.sky cannot be read"},
             Case{"a .sky that is no memory image", "badsky", SkylineFour, "not an image", "badsky.sky cannot be read"},
             Case{"the empty picture", "empty", SkylineFour, encodeMemoryImage({}), "holds 0 bytes"},
             Case{"a picture longer than the skyline", "long", SkylineFour,
                  encodeMemoryImage(std::vector<std::uint8_t>(5000, 0xAB)), "larger than 3308 bytes"},
             Case{"a .fir longer than any display", "wide", SkylineFour + std::string(5000, ' '), "",
                  "larger than 4096 bytes"},
         }) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        if (!c.fir.empty()) put(dir, c.name + ".fir", c.fir);
        if (!c.sky.empty()) put(dir, c.name + ".sky", c.sky);
        DiskFiles files(dir.path.string());
        std::string reason;
        EXPECT_FALSE(readDisplay(files, c.name, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(ReadDisplay, BringsTheDisplayAndItsSkyline) {
    test::TempDir dir;
    put(dir, "city.fir", SkylineFour);
    put(dir, "city.sky", encodeMemoryImage(std::vector<std::uint8_t>(3300, 0xAB)));
    put(dir, "plain.fir", " 1  2  0 \r\n 1  1 \r\n");
    DiskFiles files(dir.path.string());

    auto city = readDisplay(files, "city");
    ASSERT_TRUE(city);
    EXPECT_EQ(city->display.skyline, "4");
    ASSERT_EQ(city->display.routines.size(), 1u);
    EXPECT_EQ(city->sky, std::vector<std::uint8_t>(3300, 0xAB));

    auto plain = readDisplay(files, "plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->display.skyline, "2");
    EXPECT_TRUE(plain->sky.empty());
}

}  // namespace
}  // namespace sv
