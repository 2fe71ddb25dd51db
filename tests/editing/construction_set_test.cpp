// The construction set, driven by key scripts.
#include "tests/editing/editing_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

using test::countLines;
using test::Rig;
using test::rowText;
using test::textAt;

std::string entries(std::initializer_list<const char*> answers) {
    std::string keys;
    for (const char* a : answers) keys += std::string(a) + "{enter}";
    return keys;
}

TEST(ConstructionSet, DrawsItsScreen) {
    Rig rig;
    test::run(rig, Step::Construct);
    const Screen& s = rig.machine->screen();
    ASSERT_EQ(s.mode(), ScreenMode::Text80);
    struct Line {
        int row, col, colour;
        std::string text;
    };
    const Line lines[] = {
        {1, 26, 4, "STARVELLO"},
        {3, 5, 3, "These are your Fireworks Tools."},
        {5, 7, 2, " 1) Single Small Burst"},
        {13, 7, 2, " 9) Multiple Small Bursts"},
        {17, 7, 2, "13) Flag Routine"},
        {18, 7, 2, "99) stop"},
        {20, 1, 3, "Program your display by entering a number."},
        {22, 1, 3, "routines. On Multiple routines you will be "},
        {24, 1, 3, "routines, try 6 to 10 on large."},
        {3, 40, 3, "Here's your Programmed Display so far."},
        {20, 51, 12, "Estimated Run Time "},
        {21, 52, 12, "    0 Seconds"},
        {5, 47, 14, "What's your first routine "},
        {5, 73, 30, "? "},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(textAt(s, l.row, l.col, static_cast<int>(l.text.size())), l.text) << l.row << "," << l.col;
        EXPECT_EQ(s.cell(l.row, l.col).fg, l.colour) << l.text;
        EXPECT_EQ(s.cell(l.row, l.col).bg, 0) << l.text;
    }
    EXPECT_EQ(s.cursorRow(), 5);
    EXPECT_EQ(s.cursorCol(), 75);
}

TEST(ConstructionSet, StartForgetsTheEarlierDisplaysSettings) {
    Rig rig;
    rig.state.repeatCount[40] = 7;
    rig.state.skylineChoice = "4";
    rig.state.estimatedRunTime = 99;
    rig.state.playlistLength = 3;
    rig.state.routineCount = 12;
    test::run(rig, Step::Construct);
    EXPECT_EQ(rig.state.repeatCount[40], 1);
    EXPECT_EQ(rig.state.skylineChoice, "");
    EXPECT_EQ(rig.state.estimatedRunTime, 0);
    EXPECT_EQ(rig.state.playlistLength, 0);
    EXPECT_EQ(rig.state.routineCount, 12);  // replaced only when programming ends
}

TEST(ConstructionSet, RefusesBadToolNumbersWithABeep) {
    struct Case {
        const char* keys;
        const char* what;
    };
    const Case cases[] = {
        {"0{enter}", "zero"},        {"14{enter}", "above 13"}, {"{enter}", "empty"},
        {"099{enter}", "099 is 99"}, {"5x", "a letter"},        {"{bs}", "backspace"},
        {"{esc}", "escape"},         {"1{up}", "an arrow key"}, {"99999999999999999999{enter}", "huge"},
    };
    for (const auto& c : cases) {
        Rig rig(c.keys);
        test::run(rig, Step::Construct);
        EXPECT_EQ(countLines(rig.trace(), "beep"), 1) << c.what;
        EXPECT_EQ(rig.state.currentRoutine, 0) << c.what;
        // Asked again on a freshly blanked row.
        EXPECT_EQ(textAt(rig.machine->screen(), 5, 45, 33), "  What's your first routine ?    ") << c.what;
    }
}

TEST(ConstructionSet, ShowsARefusedKeyBeforeTheBeep) {
    Rig rig("5x");
    std::string promptAtBeep;
    test::TraceWatch watch([&](const std::string& line) {
        if (line.ends_with(" beep")) promptAtBeep = textAt(rig.machine->screen(), 5, 47, 31);
    });
    rig.machine->setTrace(&watch.stream);
    test::run(rig, Step::Construct);
    EXPECT_EQ(promptAtBeep, "What's your first routine ? 5x ");
    EXPECT_EQ(textAt(rig.machine->screen(), 5, 75, 2), "  ");  // blanked again since
}

TEST(ConstructionSet, TypedKeysShowInLightCyanAndBecomeTheLastKey) {
    Rig rig("1");
    test::run(rig, Step::Construct);
    const Screen& s = rig.machine->screen();
    EXPECT_EQ(textAt(s, 5, 75, 1), "1");
    EXPECT_EQ(s.cell(5, 75).fg, 11);
    EXPECT_EQ(rig.state.lastKey, "1");
}

TEST(ConstructionSet, AcceptsToolsAndCounts) {
    // 13 needs no count; 09 is tool 9 and asks for one; count 0 and an empty
    // count beep; 75 is stored as 50, 1 as 1, and counts too large for 16 bits
    // as 50 like any other count above 50.
    Rig rig(entries({"13", "09", "0", "", "75", "12", "1", "10", "32768", "11", "99999999999", "9", "020"}));
    test::run(rig, Step::Construct);
    const State& st = rig.state;
    EXPECT_EQ(countLines(rig.trace(), "beep"), 2);
    ASSERT_EQ(st.currentRoutine, 6);
    const int tools[] = {13, 9, 12, 10, 11, 9};
    const int counts[] = {1, 50, 1, 50, 50, 20};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(st.toolNumber[k + 1], tools[k]) << k + 1;
        EXPECT_EQ(st.repeatCount[k + 1], counts[k]) << k + 1;
    }
    const Screen& s = rig.machine->screen();
    EXPECT_EQ(textAt(s, 5, 45, 33), std::string(5, ' ') + "Flag Routine" + std::string(16, ' '));
    EXPECT_EQ(textAt(s, 6, 50, 26), "Multiple Small Bursts  50 ");
    EXPECT_EQ(textAt(s, 7, 50, 18), "Multiple Showers  ");  // a count of 1 is not shown
    EXPECT_EQ(textAt(s, 10, 50, 26), "Multiple Small Bursts  20 ");
    EXPECT_EQ(s.cell(6, 50).fg, 12);
    EXPECT_EQ(textAt(s, 11, 47, 27), "What's your next routine ? ");
}

TEST(ConstructionSet, TheCountQuestion) {
    Rig rig(entries({"9"}) + "x");
    test::run(rig, Step::Construct);
    const Screen& s = rig.machine->screen();
    EXPECT_EQ(countLines(rig.trace(), "beep"), 1);
    EXPECT_EQ(textAt(s, 5, 45, 5), "     ");
    EXPECT_EQ(textAt(s, 5, 50, 28), "How many times ? " + std::string(11, ' '));
    EXPECT_EQ(s.cell(5, 50).fg, 4);
    EXPECT_EQ(s.cell(5, 65).fg, 20);
}

TEST(ConstructionSet, EstimateCountsAMultipleToolOnce) {
    Rig rig(entries({"9", "20"}));
    test::run(rig, Step::Construct);
    EXPECT_FLOAT_EQ(rig.state.estimatedRunTime, 8.8f);
    EXPECT_EQ(textAt(rig.machine->screen(), 21, 52), "    9 Seconds" + std::string(16, ' '));
    EXPECT_EQ(rig.machine->screen().cell(21, 56).fg, 12);

    Rig more(entries({"9", "20", "13", "13", "8"}));  // 8.8 + 14 + 14 + 9 = 45.8
    test::run(more, Step::Construct);
    EXPECT_EQ(textAt(more.machine->screen(), 21, 54, 3), " 46");
}

TEST(ConstructionSet, FourteenthRoutineScrollsTheListingWindow) {
    std::string keys = entries({"1", "9", "25"});
    for (int k = 3; k <= 13; ++k) keys += entries({"2"});
    keys += entries({"10", "1"});  // the 14th
    Rig rig(keys);
    test::run(rig, Step::Construct);
    const Screen& s = rig.machine->screen();
    ASSERT_EQ(rig.state.currentRoutine, 14);
    EXPECT_EQ(rowText(s, 5).substr(49), "Multiple Small Bursts 25");  // routine 2, window form
    for (int row = 6; row <= 16; ++row) EXPECT_EQ(rowText(s, row).substr(49), "Single Large Burst") << row;
    EXPECT_EQ(rowText(s, 17).substr(49), "Multiple Small Stars 1");
    EXPECT_EQ(textAt(s, 18, 47, 27), "What's your next routine ? ");
    EXPECT_EQ(s.cursorRow(), 18);
}

TEST(ConstructionSet, FiftyRoutinesThenAnyValidNumberEndsProgramming) {
    for (const char* last : {"4", "99"}) {
        std::string keys;
        for (int k = 1; k <= 50; ++k) keys += entries({k % 2 ? "1" : "3"});
        Rig rig(keys + entries({"0", last}));  // 0 is still refused
        test::run(rig, Step::Construct);
        EXPECT_EQ(countLines(rig.trace(), "beep"), 1) << last;
        EXPECT_EQ(rig.state.routineCount, 50) << last;
        EXPECT_EQ(rig.state.currentRoutine, 50) << last;
        EXPECT_EQ(rig.state.toolNumber[50], 3) << last;
        EXPECT_FLOAT_EQ(rig.state.estimatedRunTime, 25 * 4.8f + 25 * 5.0f) << last;
        EXPECT_EQ(rowText(rig.machine->screen(), 8), "        SKYLINES AVAILABLE ARE:") << last;
    }
}

TEST(ConstructionSet, FiftiethQuestionStaysOnRow18) {
    std::string keys;
    for (int k = 1; k <= 50; ++k) keys += entries({"2"});
    Rig rig(keys);
    test::run(rig, Step::Construct);
    EXPECT_EQ(textAt(rig.machine->screen(), 18, 47, 27), "What's your next routine ? ");
    EXPECT_EQ(rowText(rig.machine->screen(), 17).substr(49), "Single Large Burst");
}

TEST(ConstructionSet, NinetyNineFirstReturnsToTheMainMenu) {
    Rig rig(entries({"99"}));
    rig.state.routineCount = 7;
    test::run(rig, Step::Construct);
    EXPECT_EQ(rig.state.routineCount, 7);
    EXPECT_EQ(rig.machine->screen().mode(), ScreenMode::Text40);
    EXPECT_NE(dumpText(rig.machine->screen()).find("Options are:"), std::string::npos);
}

}  // namespace
}  // namespace sv
