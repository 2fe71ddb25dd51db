#include "show/steps.h"
#include "show_helpers.h"

#include <gtest/gtest.h>

namespace sv::test {
namespace {

TEST(PostShow, MenuChoices) {
    struct Case {
        const char* keys;
        Step step;
        const char* lastKey;
    };
    const Case cases[] = {
        {"a", Step::PrepareShow, "a"}, {"A", Step::PrepareShow, "a"},
        {"d", Step::Demo, "d"},        {"D", Step::Demo, "d"},
        {"r", Step::Load, "r"},        {"c", Step::Construct, "c"},
        {"S", Step::Save, "s"},        {"x7{enter}{space}{esc}r", Step::Load, "r"},
    };
    for (const Case& c : cases) {
        Rig rig(c.keys);
        setProgram(rig.state, {1, 2});
        EXPECT_EQ(postShow(rig.state, *rig.machine), c.step) << c.keys;
        EXPECT_EQ(rig.state.lastKey, c.lastKey) << c.keys;
        EXPECT_EQ(rig.state.routineCount, 2) << c.keys;
    }
}

TEST(PostShow, SaveClearsTheScreenFirst) {
    Rig rig("s");
    setProgram(rig.state, {1});
    postShow(rig.state, *rig.machine);
    EXPECT_EQ(dumpText(rig.machine->screen()).find_first_not_of(" \n"), std::string::npos);
}

TEST(PostShow, QuitRunsReturn30) {
    Rig rig("Q");
    setProgram(rig.state, {1});
    try {
        postShow(rig.state, *rig.machine);
        ADD_FAILURE() << "post-show menu returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.program, "return30");
    }
}

TEST(PostShow, ForgetsTheDemoAndGoesToTheMainMenu) {
    Rig rig;
    setProgram(rig.state, {1, 2});
    rig.state.playlistLength = 2;
    rig.state.lastKey = "d";
    rig.machine->setPlayEvent(4, [] {});
    rig.machine->playEvent(true);
    EXPECT_EQ(postShow(rig.state, *rig.machine), Step::MainMenu);
    EXPECT_EQ(rig.state.routineCount, 0);
    EXPECT_EQ(rig.state.playlistLength, 0);
    EXPECT_FALSE(rig.machine->playEventOn());
}

TEST(PostShow, NoDisplayGoesToTheMainMenu) {
    Rig rig;
    rig.state.playlistLength = 2;
    EXPECT_EQ(postShow(rig.state, *rig.machine), Step::MainMenu);
    EXPECT_EQ(rig.state.playlistLength, 2);
}

TEST(PostShow, MenuScreen) {
    Rig rig("x");
    setProgram(rig.state, {1});
    rig.machine->setPlayEvent(4, [] {});
    rig.machine->playEvent(true);
    EXPECT_THROW(postShow(rig.state, *rig.machine), ScriptEnd);
    EXPECT_FALSE(rig.machine->playEventOn());

    const Screen& screen = rig.machine->screen();
    EXPECT_EQ(screen.mode(), ScreenMode::Text40);
    const std::string golden = testFile("golden/post_show_menu");
    // STARVELLO_REGOLD=1 rewrites the golden files (as compareGolden does), on purpose only.
    if (regolding()) writeDump(screen, testFile("golden"), "post_show_menu");
    EXPECT_EQ(dumpText(screen), readAll(golden + ".txt"));
    EXPECT_EQ(dumpAttributes(screen), readAll(golden + ".attr"));
    writeDump(screen, rig.dir.path.string(), "post_show_menu");
    EXPECT_EQ(readAll(rig.dir.file("post_show_menu.png")), readAll(golden + ".png"));
    // The cursor waits behind "Your choice ??".
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.cursorCol(), 28);
}

// Whole-program runs from the menus through a show and back.
TEST(ShowFrame, DemoReturnsToTheMainMenu) {
    Rig rig("dnn");
    const RunResult result = run(rig, Step::MainMenu);
    EXPECT_EQ(result.end, RunResult::End::ScriptEnd);
    EXPECT_GE(result.seconds, 170.6);
    EXPECT_EQ(rig.state.routineCount, 0);
    EXPECT_NE(dumpText(rig.machine->screen()).find("(c) construct your own display"), std::string::npos);
}

TEST(ShowFrame, UserDisplayReturnsToThePostShowMenu) {
    Rig rig("nn");
    setProgram(rig.state, {1, 2});
    const RunResult result = run(rig, Step::PrepareShow);
    EXPECT_EQ(result.end, RunResult::End::ScriptEnd);
    EXPECT_EQ(rig.state.routineCount, 2);
    EXPECT_NE(dumpText(rig.machine->screen()).find("(a) see this display again"), std::string::npos);
}

TEST(ShowFrame, EscDuringADemoShowLandsOnTheMainMenu) {
    Rig rig("dnn{after 20}{esc}");
    const RunResult result = run(rig, Step::MainMenu);
    EXPECT_EQ(result.end, RunResult::End::ScriptEnd);
    EXPECT_LT(result.seconds, 60);
    EXPECT_EQ(rig.state.routineCount, 0);
    EXPECT_FALSE(rig.machine->playEventOn());
    EXPECT_NE(dumpText(rig.machine->screen()).find("(c) construct your own display"), std::string::npos);
}

TEST(ShowFrame, SeeAgainRunsTheSameDisplay) {
    Rig rig("nn{after 20}ann");  // "a" once the first show is over
    setProgram(rig.state, {1, 2});
    const RunResult result = run(rig, Step::PrepareShow);
    EXPECT_EQ(result.end, RunResult::End::ScriptEnd);
    EXPECT_GE(result.seconds, 2 * 9.9);
    EXPECT_NE(dumpText(rig.machine->screen()).find("(a) see this display again"), std::string::npos);
}

}  // namespace
}  // namespace sv::test

namespace sv::test {
namespace {

TEST(ShowFrame, ErrorAfterAShowKeepsTheDisplayEvenForAD) {
    // Loading a display that does not exist fails; the error screen's key
    // "d" must not make the post-show step forget the user's display.
    Rig rig("nn{after 20}rmissing{enter}d");
    setProgram(rig.state, {1, 2});
    const RunResult result = run(rig, Step::PrepareShow);
    EXPECT_EQ(result.end, RunResult::End::ScriptEnd);
    bool errorShown = false;
    for (const TraceLine& l : traceLines(rig.trace())) errorShown = errorShown || l.op == "beep";
    EXPECT_TRUE(errorShown);
    EXPECT_EQ(rig.state.routineCount, 2);
    EXPECT_NE(dumpText(rig.machine->screen()).find("(a) see this display again"), std::string::npos);
}

}  // namespace
}  // namespace sv::test
