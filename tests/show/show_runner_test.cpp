#include "show_helpers.h"

#include <gtest/gtest.h>

namespace sv::test {
namespace {

// Runs the show and returns how long it took, in virtual seconds.
double timedShow(Rig& rig) {
    const double t0 = rig.machine->now();
    EXPECT_EQ(runShow(rig.state, *rig.machine), Step::PostShow);
    return rig.machine->now() - t0;
}

bool isDrawing(const std::string& op) {
    for (const char* prefix : {"put ", "plot ", "line ", "draw ", "palette ", "capture "})
        if (startsWith(op, prefix)) return true;
    return false;
}

TEST(ShowRunner, EachRoutineEndsNoEarlierThanTheScheduleSoFar) {
    auto rig = showRig();
    setProgram(rig->state, {1, 2, 4});  // 4.8 + 5.1 + 5.1
    const double t = timedShow(*rig);
    EXPECT_GE(t, 15.0);
    EXPECT_LT(t, 16.0);
    EXPECT_EQ(rig->state.currentRoutine, 3);
}

TEST(ShowRunner, ToolsOutsideTheTableRunNothingAndAddNothing) {
    struct Case {
        std::initializer_list<int> tools;
        double seconds;
    };
    const Case cases[] = {
        {{0, 99, 0}, 0.0},
        {{1, 99, 2}, 9.9},
        {{0, 1, 14, -3}, 4.8},
    };
    for (const Case& c : cases) {
        auto rig = showRig();
        setProgram(rig->state, c.tools);
        rig->traceText.str("");
        const double t = timedShow(*rig);
        EXPECT_GE(t, c.seconds);
        EXPECT_LT(t, c.seconds + 0.5);
        if (c.seconds == 0) {
            // Only the closing restore draws.
            int drawing = 0;
            for (const TraceLine& l : traceLines(rig->trace()))
                if (isDrawing(l.op)) ++drawing;
            EXPECT_EQ(drawing, 1);
        }
    }
}

TEST(ShowRunner, EndsWithTheSceneRestored) {
    auto rig = showRig();
    setProgram(rig->state, {1});
    rig->traceText.str("");
    timedShow(*rig);
    const auto lines = traceLines(rig->trace());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().op, "put copy snapshot 0 0");
}

// ESC typed while the first routine's effect runs: the after-routine poll
// sees it as soon as the effect has restored the scene, without the wait, and
// the second routine never starts.
void expectEscEndsAfterFirstRoutine(const std::string& continuous) {
    const double ready = showReadyTime();
    auto rig = showRig(at(ready + 1.0) + "{esc}");
    rig->state.continuousAnswer = continuous;
    setProgram(rig->state, {2, 1, 3});
    rig->traceText.str("");
    const double t = timedShow(*rig);
    EXPECT_EQ(rig->state.currentRoutine, 1);
    EXPECT_LT(t, 5.1);

    const auto lines = traceLines(rig->trace());
    std::size_t esc = 0;
    while (esc < lines.size() && lines[esc].op != "key {esc}") ++esc;
    ASSERT_LT(esc, lines.size());
    ASSERT_GT(esc, 0u);
    EXPECT_EQ(lines[esc - 1].op, "put copy snapshot 0 0");  // the effect's own restore
    EXPECT_EQ(esc + 1, lines.size()) << lines.back().op;   // nothing after it
}

TEST(ShowRunner, EscDuringAnEffectEndsTheShowAfterIt) { expectEscEndsAfterFirstRoutine("n"); }

TEST(ShowRunner, EscEndsAContinuousShowToo) { expectEscEndsAfterFirstRoutine("y"); }

TEST(ShowRunner, OtherKeysAreTakenOnePerPollAndDiscarded) {
    // Three keys before the ESC: the polls around routine 1 and the one
    // before routine 2 take them; the one after routine 2 takes the ESC.
    auto rig = showRig("abc{esc}");
    setProgram(rig->state, {0, 0, 0, 0});
    timedShow(*rig);
    EXPECT_EQ(rig->state.currentRoutine, 2);
}

TEST(ShowRunner, ContinuousShowStartsItsNextCycleRightAfterTheLastWait) {
    const double ready = showReadyTime();
    auto rig = showRig(at(ready + 12.0) + "{esc}");
    rig->state.continuousAnswer = "y";
    setProgram(rig->state, {1, 2});  // 9.9 s a cycle
    rig->traceText.str("");
    const double t = timedShow(*rig);
    EXPECT_GT(t, 12.0);
    EXPECT_LT(t, 9.9 + 5.1 + 0.1);
    EXPECT_EQ(rig->state.currentRoutine, 1);  // stopped in the second cycle

    // The closing restore of cycle 1 follows the wait at once, and the
    // second cycle's start time is read right after it.
    const auto lines = traceLines(rig->trace());
    const double start = ready;
    std::size_t restore = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].op == "put copy snapshot 0 0" && lines[i].t >= start + 9.9 - 0.01) {
            restore = i;
            break;
        }
    ASSERT_GT(restore, 0u);
    EXPECT_LT(lines[restore].t, start + 9.9 + 0.05);
    ASSERT_LT(restore + 1, lines.size());
    EXPECT_TRUE(startsWith(lines[restore + 1].op, "timer ")) << lines[restore + 1].op;
    EXPECT_LT(lines[restore + 1].t - lines[restore].t, 0.25);
}

TEST(ShowRunner, CycleAcrossMidnightKeepsItsSchedule) {
    const double ready = showReadyTime();
    HeadlessOptions options;
    options.clockStart = 86400 - ready - 2.0;  // the show starts at 23:59:58
    options.maxSeconds = 120;
    auto rig = showRig("", options);
    setProgram(rig->state, {1, 2});
    double t = 0;
    EXPECT_NO_THROW(t = timedShow(*rig));
    EXPECT_GE(t, 9.9);
    EXPECT_LT(t, 10.5);
}

TEST(ShowRunner, DemoCycleLastsAtLeastItsToolSeconds) {
    auto rig = showRig();
    rig->state.lastKey = "d";
    demoSetup(rig->state, *rig->machine);
    float sum = 0;
    for (int k = 1; k <= rig->state.routineCount; ++k) sum += rig->state.tool(rig->state.toolNumber[k]).seconds;
    EXPECT_NEAR(sum, 170.6, 1e-3);
    const double t = timedShow(*rig);
    EXPECT_GE(t, 170.6 - 1e-3);
    EXPECT_GE(t, sum);
}

TEST(ShowRunner, MusicAnswerNoLeavesThePlaylistLength) {
    auto rig = showRig();
    setProgram(rig->state, {0});
    rig->state.playlistLength = 3;
    rig->state.chosenSongs = 1;
    timedShow(*rig);
    EXPECT_EQ(rig->state.playlistLength, 3);
}

TEST(ShowRunner, MusicAnswerYesTakesTheChosenSongCount) {
    auto rig = showRig();
    setProgram(rig->state, {0});
    rig->state.musicAnswer = "y";
    rig->state.playlistLength = 3;
    rig->state.chosenSongs = 0;  // a silent show
    timedShow(*rig);
    EXPECT_EQ(rig->state.playlistLength, 0);
    EXPECT_FALSE(rig->machine->playEventOn());
}

TEST(ShowRunner, RoutineCountBeyondTheListsRunsAtMostFifty) {
    auto rig = showRig();
    rig->state.routineCount = 200;  // tool numbers all 0
    timedShow(*rig);
    EXPECT_EQ(rig->state.currentRoutine, 50);
}

}  // namespace
}  // namespace sv::test
