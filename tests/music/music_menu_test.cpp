#include "music/music_menu.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace sv::test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// The menu's screen after a key script (which should end with "9").
struct Menu {
    explicit Menu(const std::string& keys, float estimate = 0) : rig(keys) {
        rig.state.estimatedRunTime = estimate;
        rig.state.playlistLength = 7;  // opening the menu empties it
        musicMenu(rig.state, *rig.machine);
        text = lines(dumpText(rig.machine->screen()));
        attrs = lines(dumpAttributes(rig.machine->screen()));
    }
    std::string at(int row, int col, std::size_t length) const {
        return text.at(static_cast<std::size_t>(row - 1)).substr(static_cast<std::size_t>(col - 1), length);
    }
    // Foreground colour at a cell, as the attribute dump gives it (hex).
    std::string colour(int row, int col) const {
        return attrs.at(static_cast<std::size_t>(row - 1)).substr(static_cast<std::size_t>((col - 1) * 4), 2);
    }
    std::vector<int> playlist() const {
        std::vector<int> p;
        for (int k = 1; k <= rig.state.chosenSongs; ++k) p.push_back(rig.state.playlist[static_cast<std::size_t>(k)]);
        return p;
    }
    int beeps() { return rig.machine->sound().beeps(); }
    Rig rig;
    std::vector<std::string> text, attrs;
};

TEST(MusicMenu, ScreenHoldsEveryTextAtItsPlaceAndColour) {
    Menu m("9", 168.4f);
    struct Case {
        int row, col;
        const char* text;
        const char* colour;
    };
    const Case cases[] = {
        {2, 7, "The Following are Available", "03"},
        {4, 3, "Selection            Run Time(sec.)", "03"},
        {6, 2, "1) Stars & Stripes Forever", "02"},
        {6, 33, "93", "02"},
        {7, 2, "2) Semper Fideis", "02"},
        {7, 33, "70", "02"},
        {8, 2, "3) Star Spangled Banner", "02"},
        {9, 2, "4) America", "02"},
        {10, 2, "5) Battle Hymn of Republic", "02"},
        {11, 2, "6) Yankee Doodle Boy", "02"},
        {11, 33, "28", "02"},
        {12, 2, "7) When Johnny Comes Marching", "02"},
        {12, 33, "18", "02"},
        {14, 2, "0) to start over.", "02"},
        {16, 2, "9) to stop.", "02"},
        {19, 2, "Select songs by entering numbers in", "03"},
        {20, 2, "the order to be played.  You may mix", "03"},
        {21, 2, "or repeat to time with your display.", "03"},
        {22, 2, "15 songs max.", "03"},
        {2, 49, "Your Display Runs 168 Seconds", "0e"},
        {4, 50, "Please Make Your Selections", "0e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.at(c.row, c.col, std::string(c.text).size()), c.text) << c.row << "," << c.col;
        EXPECT_EQ(m.colour(c.row, c.col), c.colour) << c.text;
    }
    EXPECT_EQ(m.at(2, 78, 1), " ");  // nothing after " Seconds"
    EXPECT_EQ(m.rig.state.chosenSongs, 0);
    EXPECT_EQ(m.rig.state.playlistLength, 0);
}

TEST(MusicMenu, AcceptedSongsAreListedWithTheMusicTime) {
    Menu m("329");
    EXPECT_EQ(m.playlist(), (std::vector<int>{3, 2}));
    EXPECT_EQ(m.at(6, 51, 20), "Star Spangled Banner");
    EXPECT_EQ(m.at(7, 51, 13), "Semper Fideis");
    EXPECT_EQ(m.colour(6, 51), "0c");
    EXPECT_EQ(m.at(22, 51, 24), "Music time = 124 Seconds");
    EXPECT_EQ(m.beeps(), 0);
}

TEST(MusicMenu, TheFragmentLimit) {
    struct Case {
        const char* keys;
        std::vector<int> playlist;
        int row;  // where the refusal shows (0: none)
        int beeps;
    };
    const Case cases[] = {
        {"111259", {1, 1, 1, 2, 5}, 0, 0},    // exactly 150
        {"1112579", {1, 1, 1, 2, 5}, 11, 1},  // one more is too long
        {"1111129", {1, 1, 1, 1}, 10, 2},     // 148: nothing fits
        {"11117779", {1, 1, 1, 1}, 10, 3},
        {"3333333333333331"
         "9",
         std::vector<int>(15, 3), 21, 1},  // too long comes first
    };
    for (const Case& c : cases) {
        Menu m(c.keys);
        EXPECT_EQ(m.playlist(), c.playlist) << c.keys;
        EXPECT_EQ(m.beeps(), c.beeps) << c.keys;
        if (c.row) {
            EXPECT_EQ(m.at(c.row, 50, 28), "Too long, try a shorter song") << c.keys;
            EXPECT_EQ(m.colour(c.row, 50), "0e") << c.keys;
        }
    }
}

TEST(MusicMenu, TheSongLimit) {
    Menu m(std::string(16, '7') + "9");
    EXPECT_EQ(m.playlist(), std::vector<int>(15, 7));
    EXPECT_EQ(m.beeps(), 1);
    EXPECT_EQ(m.at(21, 50, 28), "Too many, start over or stop");
    EXPECT_EQ(m.at(22, 51, 24), "Music time = 270 Seconds");
    int fragments = 0;
    for (int s : m.playlist()) fragments += m.rig.state.songs[static_cast<std::size_t>(s)].fragments;
    EXPECT_EQ(fragments, 90);
}

TEST(MusicMenu, ARefusalStaysUntilASongIsAcceptedOnItsRow) {
    // 139 fragments; song 1 is refused on row 9; song 5 then fills it to 150.
    Menu m(
        "111215"
        "9");
    EXPECT_EQ(m.playlist(), (std::vector<int>{1, 1, 1, 2, 5}));
    EXPECT_EQ(m.at(10, 44, 34), std::string(7, ' ') + "Battle Hymn of Republic   " + "g");
    EXPECT_EQ(m.at(9, 51, 13), "Semper Fideis");
}

TEST(MusicMenu, OtherKeysChangeNothing) {
    Menu quiet("9");
    Menu m("8a{enter}{esc}{f2}{space}x9");
    EXPECT_EQ(m.playlist(), std::vector<int>{});
    EXPECT_EQ(m.text, quiet.text);
    EXPECT_EQ(m.beeps(), 0);
}

TEST(MusicMenu, ZeroStartsOver) {
    Menu m(
        "1230"
        "4"
        "9",
        50);
    EXPECT_EQ(m.playlist(), std::vector<int>{4});
    EXPECT_EQ(m.at(6, 51, 7), "America");
    EXPECT_EQ(m.at(7, 44, 33), std::string(33, ' '));
    EXPECT_EQ(m.at(22, 51, 24), "Music time =  37 Seconds");
}

TEST(MusicMenu, NineAtOnceLeavesNoMusic) {
    Menu m("9");
    EXPECT_EQ(m.rig.state.chosenSongs, 0);
    EXPECT_EQ(m.rig.state.playlistLength, 0);
}

TEST(MusicMenu, DemoPlaylistIsTheFirstTwoSongs) {
    State state;
    state.chosenSongs = 9;
    setDemoPlaylist(state);
    EXPECT_EQ(state.chosenSongs, 2);
    EXPECT_EQ(state.playlist[1], 1);
    EXPECT_EQ(state.playlist[2], 2);
}

}  // namespace
}  // namespace sv::test
