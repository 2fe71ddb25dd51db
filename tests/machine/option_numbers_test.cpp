/*
 * Checks the strict reading of the options for run length and clock, where text that is not wholly
 * a number in range gives no value instead of the part that could be read.
 */
#include "hosts/headless/option_numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace sv {
namespace {

TEST(OptionNumbers, SecondsAreFiniteDecimalsFromZeroToTheLimit) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // The limit itself is allowed. 1e308 fits a double but passes the limit, while 1e400 does not
    // even fit; -0 is refused for its sign although it equals zero.
    for (const Case& c :
         {Case{"0", 0.0}, Case{"2.5", 2.5}, Case{".5", 0.5}, Case{"1e3", 1000.0}, Case{"10000000", MaxRunSeconds},
          Case{"10000000.5", std::nullopt}, Case{"1e308", std::nullopt}, Case{"1e400", std::nullopt},
          Case{"nan", std::nullopt}, Case{"inf", std::nullopt}, Case{"-0", std::nullopt}, Case{"+1", std::nullopt},
          Case{" 1", std::nullopt}, Case{"1 ", std::nullopt}, Case{"0x10", std::nullopt}, Case{"", std::nullopt},
          Case{"1e", std::nullopt}})
        EXPECT_EQ(parseSeconds(c.text), c.seconds) << c.text;
}

TEST(OptionNumbers, ClockIsHoursMinutesSecondsOfOneDay) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // Fields may have one digit, so 1:2:3 is 3600 + 120 + 3 = 3723, but the three digits of 012
    // are refused.
    for (const Case& c :
         {Case{"00:00:00", 0.0}, Case{"12:00:00", 43200.0}, Case{"1:2:3", 3723.0}, Case{"23:59:59", 86399.0},
          Case{"24:00:00", std::nullopt}, Case{"12:60:00", std::nullopt}, Case{"12:00:60", std::nullopt},
          Case{"012:00:00", std::nullopt}, Case{"99999999999:00:00", std::nullopt}, Case{"12:00", std::nullopt},
          Case{"12:00:00:00", std::nullopt}, Case{"-1:00:00", std::nullopt}, Case{" 12:00:00", std::nullopt},
          Case{"", std::nullopt}})
        EXPECT_EQ(parseClock(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace sv
