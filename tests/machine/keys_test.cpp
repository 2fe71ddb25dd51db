/*
 * Checks that folding a key to lower case changes A to Z alone.
 */
#include "machine/keys.h"

#include <gtest/gtest.h>

#include <utility>

namespace sv {
namespace {

TEST(LowerKey, FoldsOnlyCapitalLetters) {
    // '@' and '[' border the capitals in ASCII and catch a range that is one too wide.
    for (auto [in, out] : {std::pair{"A", "a"}, {"Z", "z"}, {"a", "a"}, {"z", "z"}, {"1", "1"}, {"@", "@"}, {"[", "["}})
        EXPECT_EQ(lowerKey(in), out);
    EXPECT_EQ(lowerKey(keys::extended(72)), keys::extended(72));
}

}  // namespace
}  // namespace sv
