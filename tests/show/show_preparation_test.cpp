#include "show/opening_sparkle.h"
#include "show/steps.h"
#include "show_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace sv::test {
namespace {

std::string row(const std::string& text, int r) {
    std::istringstream in(text);
    std::string line;
    for (int i = 1; i <= r && std::getline(in, line); ++i) {
    }
    return line;
}

TEST(ShowPreparation, NoRoutinesGoesToTheMainMenu) {
    Rig rig("yn");
    rig.state.routineCount = 0;
    EXPECT_EQ(prepareShow(rig.state, *rig.machine), Step::MainMenu);
    EXPECT_EQ(rig.trace().find("mode graphics"), std::string::npos);
}

TEST(ShowPreparation, AnswersFoldCaseAndIgnoreOtherKeys) {
    struct Case {
        const char* keys;
        const char* music;
        const char* continuous;
    };
    const Case cases[] = {
        {"yn", "y", "n"},
        {"YN", "y", "n"},
        {"x1{enter}Ny", "n", "y"},
        {"n{esc}{space}zY", "n", "y"},
    };
    for (const Case& c : cases) {
        Rig rig(c.keys);
        setProgram(rig.state, {1});
        rig.state.playlistLength = 1;  // reused: no music menu
        EXPECT_EQ(prepareShow(rig.state, *rig.machine), Step::RunShow) << c.keys;
        EXPECT_EQ(rig.state.musicAnswer, c.music) << c.keys;
        EXPECT_EQ(rig.state.continuousAnswer, c.continuous) << c.keys;

        // The two questions, where they belong, and nothing else printed.
        const std::string text = dumpText(rig.machine->screen());
        EXPECT_EQ(row(text, 12).substr(12, 16), "MUSIC ??? (y/n) ") << c.keys;
        EXPECT_EQ(row(text, 14).substr(10, 20), "CONTINUOUS ??? (y/n)") << c.keys;
        for (int r : {1, 11, 13, 15, 25}) EXPECT_EQ(row(text, r).find_first_not_of(' '), std::string::npos) << r;
    }
}

TEST(ShowPreparation, ReusesAPlaylistWithoutTheMenu) {
    Rig rig("yn");
    setProgram(rig.state, {1});
    rig.state.playlistLength = 3;
    rig.state.chosenSongs = 0;
    EXPECT_EQ(prepareShow(rig.state, *rig.machine), Step::RunShow);
    EXPECT_EQ(rig.state.chosenSongs, 3);
    EXPECT_EQ(rig.trace().find("mode text"), std::string::npos);  // no menu shown
}

TEST(ShowPreparation, MusicNoLeavesThePlaylistAlone) {
    Rig rig("nn");
    setProgram(rig.state, {1});
    rig.state.playlistLength = 3;
    rig.state.chosenSongs = 1;
    prepareShow(rig.state, *rig.machine);
    EXPECT_EQ(rig.state.playlistLength, 3);
    EXPECT_EQ(rig.state.chosenSongs, 1);
}

TEST(ShowPreparation, TheDemoPlaysItsOwnTwoSongs) {
    Rig rig("yn");
    rig.state.lastKey = "d";
    demoSetup(rig.state, *rig.machine);
    rig.state.playlistLength = 5;
    rig.state.playlist[1] = 7;
    EXPECT_EQ(prepareShow(rig.state, *rig.machine), Step::RunShow);
    EXPECT_EQ(rig.state.playlist[1], 1);
    EXPECT_EQ(rig.state.playlist[2], 2);
    EXPECT_EQ(rig.state.chosenSongs, 2);
}

TEST(ShowPreparation, SparkleThenRestoreThenCalibration) {
    Rig rig("nn");
    setProgram(rig.state, {1});
    prepareShow(rig.state, *rig.machine);
    const auto lines = traceLines(rig.trace());

    std::size_t reseed = lines.size(), firstSparkle = lines.size(), lastSparkle = 0;
    int sparkles = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (startsWith(lines[i].op, "reseed ") && reseed == lines.size()) reseed = i;
        if (startsWith(lines[i].op, "put copy bank 8 ")) {
            ++sparkles;
            firstSparkle = std::min(firstSparkle, i);
            lastSparkle = i;
        }
    }
    EXPECT_EQ(sparkles, 700);
    EXPECT_LT(reseed, firstSparkle);
    ASSERT_LT(lastSparkle + 3, lines.size());
    EXPECT_EQ(lines[lastSparkle + 1].op, "put copy snapshot 0 0");
    // Calibration: two timed delay loops of 10000 passes, nothing drawn after.
    int delays = 0;
    for (std::size_t i = lastSparkle + 2; i < lines.size(); ++i) {
        if (lines[i].op == "delay 10000") ++delays;
        EXPECT_FALSE(startsWith(lines[i].op, "put ")) << lines[i].op;
    }
    EXPECT_EQ(delays, 2);
    EXPECT_NEAR(rig.state.delayUnit, 50, 0.6);
}

TEST(OpeningSparkle, PutsBankImage8AtCornersFromTheRandomSequence) {
    Rig rig;
    rig.machine->graphicsMode();
    rig.machine->reseed(1234.5);
    rig.traceText.str("");
    openingSparkle(rig.state, *rig.machine);

    Rig reference;
    reference.machine->reseed(1234.5);
    std::vector<std::string> expected;
    for (int i = 0; i < 700; ++i) {
        const int x = roundi(200.0f * reference.machine->random() + 50.0f);
        const int y = roundi(80.0f * reference.machine->random() + 50.0f);
        EXPECT_TRUE(x >= 50 && x <= 250 && y >= 50 && y <= 130);
        expected.push_back("put copy bank 8 " + std::to_string(x) + " " + std::to_string(y));
    }
    std::vector<std::string> puts;
    for (const TraceLine& l : traceLines(rig.trace()))
        if (startsWith(l.op, "put ")) puts.push_back(l.op);
    EXPECT_EQ(puts, expected);
}

}  // namespace
}  // namespace sv::test
