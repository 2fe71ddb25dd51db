// Open's check in the page: files from the user's disk read as the load
// screen reads them, with its reasons.
#include "app/opened_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sv {
namespace {

TEST(OpenedFiles, TakeWhatTheLoadScreenLoadsAndGiveItsReasonForTheRest) {
    const std::string fixtures = std::string(STARVELLO_TEST_DIR) + "/fixtures/";
    const std::string display = test::readAll(fixtures + "display_example.fir");     // skyline 4
    const std::string city = test::readAll(fixtures + "display_lf_odd_values.fir");  // skyline 3
    const std::string sky = test::readAll(fixtures + "user_skyline.sky");
    std::string utf16;
    for (char c : display) utf16 += {c, '\0'};
    const std::string tiny = std::string("\xFD\0\0\0\0\x05\0", 7) + "12345";
    struct Case {
        std::string name, data;
        std::optional<std::string> sky;
        std::optional<std::string> reason;  // none: taken
    };
    const Case cases[] = {
        {"pair.fir", display, sky, std::nullopt},
        {"city.fir", city, std::nullopt, std::nullopt},
        {"pair.sky", sky, std::nullopt, std::nullopt},
        {"F\xC3\xAAte.FIR", display, sky, std::nullopt},  // "Fête", read in any letter case
        {"lonely.fir", display, std::nullopt, "its skyline picture lonely.sky cannot be read: no such file"},
        {"broken.fir", display, sky.substr(0, 3000),
         "its skyline picture broken.sky cannot be read: not a memory image"},
        {"small.fir", display, tiny, "its skyline picture small.sky holds 5 bytes, not the skyline's 3300"},
        {"utf16.fir", utf16, std::nullopt, "not a text file (it holds NUL bytes)"},
        {"short.fir", " 2  1  0 \r\n 1  1 \r\n", std::nullopt, "file ends early"},
        {"long.fir", std::string(5000, ' '), std::nullopt, "larger than a display's file can be"},
        {"short.sky", sky.substr(0, 12), std::nullopt, "cannot be read: not a memory image"},
        {"small.sky", tiny, std::nullopt, "holds 5 bytes, not the skyline's 3300"},
        {"\xE8\x8A\xB1.fir", city, std::nullopt, "its name has characters the program cannot type"},
        {std::string(256, 'n') + ".fir", city, std::nullopt, "the name is too long for the load prompt"},
    };
    for (const Case& c : cases) {
        const auto skyline = c.sky ? std::optional<std::string_view>(*c.sky) : std::nullopt;
        EXPECT_EQ(openedFileRefusal(c.name, c.data, skyline), c.reason) << c.name.substr(0, 20);
    }
}

}  // namespace
}  // namespace sv
