// A show under a flood of keys, across midnight, and with repeat counts no
// construction set would store.
#include "show/calibration.h"
#include "show/scene.h"
#include "show/steps.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace sv {
namespace {

using test::Rig;

void fourSmallBursts(State& s) {
    s.routineCount = 4;
    for (int k = 1; k <= 4; ++k) {
        s.toolNumber[static_cast<std::size_t>(k)] = 1;
        s.repeatCount[static_cast<std::size_t>(k)] = 1;
    }
    s.skylineChoice = "2";
    s.musicAnswer = "n";
    s.continuousAnswer = "n";
}

TEST(ShowRobustness, AFloodOfKeysNeitherStopsNorStallsTheShow) {
    Rig rig;
    fourSmallBursts(rig.state);
    Machine& m = *rig.machine;
    sceneSetup(rig.state, m);
    calibrate(rig.state, m);
    std::size_t most = 0;
    long pushed = 0;
    // Someone leaning on the keyboard: keys arrive at every event.
    m.setPlayEvent(4, [&] {
        for (int i = 0; i < 20; ++i, ++pushed) m.pushKey("k");
        most = std::max(most, m.keysBuffered());
    });
    m.playEvent(true);
    double start = m.now();
    Step next = runShow(rig.state, m);
    m.playEvent(false);
    EXPECT_EQ(next, Step::PostShow);
    EXPECT_GT(pushed, 100000);
    EXPECT_LE(most, static_cast<std::size_t>(Machine::KeyBufferSize));
    EXPECT_GE(m.now() - start, 4 * 4.8 - 1e-3);
    EXPECT_LT(m.now() - start, 4 * 4.8 + 5);
}

TEST(ShowRobustness, AShowThatRunsThroughMidnightKeepsItsPace) {
    HeadlessOptions o;
    o.clockStart = 23 * 3600 + 59 * 60 + 50;
    Rig rig("", o);
    fourSmallBursts(rig.state);
    Machine& m = *rig.machine;
    sceneSetup(rig.state, m);
    calibrate(rig.state, m);
    EXPECT_NEAR(rig.state.delayUnit, 50, 1);
    double start = m.now();
    runShow(rig.state, m);
    EXPECT_GE(m.now() - start, 4 * 4.8 - 1e-3);
    EXPECT_LT(m.now() - start, 4 * 4.8 + 5);
}

// A hand-edited display of one routine, loaded from the main menu's load
// screen and run once without music: the virtual time at which the post-show
// menu waits for a key.
double postShowMenuAt(int tool, int count, const std::string& keysDuringShow, State* after = nullptr) {
    Rig rig("big{enter}nn" + keysDuringShow);
    std::ofstream(rig.dir.file("big.fir"), std::ios::binary) << " 1 2 0 \r\n " << tool << "  " << count << " \r\n";
    const test::RunResult result = test::run(rig, Step::Load);
    EXPECT_EQ(result.end, test::RunResult::End::ScriptEnd) << "tool " << tool << " x " << count;
    EXPECT_NE(dumpText(rig.machine->screen()).find("(a) see this display again"), std::string::npos)
        << "tool " << tool << " x " << count;
    if (after) *after = rig.state;
    return result.seconds;
}

TEST(ShowRobustness, AHugeRepeatCountRunsFiftyTimesSoEscIsSeen) {
    // A routine with no effect ends at once: its menu comes when the show starts.
    const double showStart = postShowMenuAt(0, 1, "");
    std::ostringstream escAt;
    escAt << "{at " << showStart + 20 << "}{esc}";
    for (int tool = 1; tool <= 8; ++tool) {
        const double fifty = postShowMenuAt(tool, 50, "");
        ASSERT_GT(fifty, showStart + 20) << tool;
        State after;
        const double huge = postShowMenuAt(tool, 1000, escAt.str(), &after);
        EXPECT_LE(huge, fifty) << "tool " << tool << ": ESC after 20 s waits for no more than 50 repetitions";
        EXPECT_GT(huge, showStart + 20) << tool;
        EXPECT_EQ(after.repeatCount[1], 1000) << "the display keeps its count as read";
    }
}

}  // namespace
}  // namespace sv
