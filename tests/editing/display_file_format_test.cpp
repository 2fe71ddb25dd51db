// The display file format: writing, reading, and refusing what the program
// cannot hold.
#include "editing/display_file_format.h"

#include <gtest/gtest.h>

#include <random>

namespace sv {
namespace {

DisplayFile threeRoutines() {
    DisplayFile d;
    d.routines = {{1, 1}, {9, 20}, {13, 1}};
    d.skyline = "4";
    d.songs = {1, 2};
    return d;
}

const char* const SixLines = " 3 4 2 \r\n 1  1 \r\n 9  20 \r\n 13  1 \r\n 1 \r\n 2 \r\n";

TEST(DisplayFileFormat, WritesTheSixLineExample) { EXPECT_EQ(writeDisplayFile(threeRoutines()), SixLines); }

TEST(DisplayFileFormat, ReadsTheSixLineExampleWithEitherLineEnd) {
    std::string lf = SixLines;
    std::erase(lf, '\r');
    for (const std::string& text : {std::string(SixLines), lf}) {
        auto d = parseDisplayFile(text);
        ASSERT_TRUE(d) << text;
        EXPECT_EQ(*d, threeRoutines());
    }
}

TEST(DisplayFileFormat, RoundTripsEdgesOfWhatItCanHold) {
    DisplayFile full;
    for (int k = 0; k < 50; ++k) full.routines.push_back({static_cast<std::int16_t>(k % 13 + 1), 50});
    full.skyline = "2";
    for (int k = 0; k < 15; ++k) full.songs.push_back(static_cast<std::int16_t>(k % 7 + 1));

    DisplayFile empty;  // no routines, no songs, no skyline chosen yet
    DisplayFile odd;    // values outside the ranges are kept as read
    odd.routines = {{-3, 0}, {99, 32767}, {0, -32768}};
    odd.skyline = "x9";
    odd.songs = {0, 8, -1};

    for (const auto& d : {full, empty, odd, threeRoutines()}) {
        auto back = parseDisplayFile(writeDisplayFile(d));
        ASSERT_TRUE(back) << writeDisplayFile(d);
        EXPECT_EQ(*back, d);
    }
    EXPECT_EQ(writeDisplayFile(empty), " 0  0 \r\n");
}

TEST(DisplayFileFormat, AcceptsLooseBlanksAndIgnoresTrailingMatter) {
    auto d = parseDisplayFile("3 4 2\n1 1 9\n20\t13 1\n\n1 2 \x1a junk");
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, threeRoutines());
}

TEST(DisplayFileFormat, RefusesWhatItCannotHold) {
    struct Case {
        const char* what;
        std::string text;
    };
    std::string fiftyOne = " 51 1 0 \r\n";
    for (int k = 0; k < 51; ++k) fiftyOne += " 1  1 \r\n";
    std::string sixteenSongs = " 1 1 16 \r\n 1  1 \r\n";
    for (int k = 0; k < 16; ++k) sixteenSongs += " 1 \r\n";
    const Case cases[] = {
        {"empty file", ""},
        {"line 1 without length", " 3 \r\n"},
        {"ends inside a routine", " 3 4 2 \r\n 1  1 \r\n 9 "},
        {"ends before the songs", " 3 4 2 \r\n 1  1 \r\n 9  20 \r\n 13  1 \r\n 1 \r\n"},
        {"51 routines", fiftyOne},
        {"16 songs", sixteenSongs},
        {"negative routine count", "-1 1 0 \r\n"},
        {"negative playlist length", " 0 1 -2 \r\n"},
        {"count beyond 16 bits", " 70000 1 0 \r\n"},
        {"tool beyond 16 bits", " 1 1 0 \r\n 32768  1 \r\n"},
        {"song below 16 bits", " 0 1 1 \r\n-32769 \r\n"},
        {"a word for a number", " 1 1 0 \r\n one  1 \r\n"},
        {"a real for a number", " 1 1 0 \r\n 1.5  1 \r\n"},
        {"routines on line 1", " 1 1 0 1 1 \r\n"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseDisplayFile(c.text, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Damaged files of every shape are either read or refused, never more.
TEST(DisplayFileFormat, SurvivesDamagedFiles) {
    std::mt19937 rng(7);
    const std::string base = writeDisplayFile(threeRoutines());
    const std::string alphabet = " \r\n-+0123456789x\x1a";
    for (int round = 0; round < 5000; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % (text.size() + 1);
            switch (rng() % 3) {
            case 0: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            default: text.resize(at); break;
            }
        }
        auto d = parseDisplayFile(text);
        if (d) {
            EXPECT_LE(d->routines.size(), static_cast<std::size_t>(MaxRoutines));
            EXPECT_LE(d->songs.size(), static_cast<std::size_t>(MaxSongs));
        }
    }
}

}  // namespace
}  // namespace sv
