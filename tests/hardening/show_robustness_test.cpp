// A show under a flood of keys, and across midnight.
#include "show/calibration.h"
#include "show/scene.h"
#include "show/steps.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sv
