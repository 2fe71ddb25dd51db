/*
 * Checks how the measured time of a delay loop is turned into the delay unit that paces a show.
 * The conversion is tested alone on fixed times, then calibrate is run on a simulated clock and
 * its state and trace are examined.
 */
#include "show_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sv::test {
namespace {

TEST(Calibration, DelayUnitTable) {
    struct Case {
        float t;
        float unit;
    };
    // Times below 0.3 share one unit, fixed steps follow up to 0.7, and from there the unit is 45
    // / T, so 0.9 gives 50. The nextafter values sit one float below a threshold.
    const Case cases[] = {
        {0.0f, 800},
        {-0.5f, 800},  // a timing across midnight
        {-86000.0f, 800},
        {std::nextafter(0.3f, 0.0f), 800},
        {0.3f, 400},
        {0.35f, 400},
        {0.4f, 300},
        {0.5f, 200},
        {0.6f, 150},
        {0.65f, 150},
        {std::nextafter(0.7f, 0.0f), 150},
        {0.7f, 45.0f / 0.7f},
        {0.9f, 50},
        {1.0f, 45},
        {2.0f, 22.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(delayUnitFor(c.t), c.unit) << "T = " << c.t;
}

TEST(Calibration, ThresholdsAreSinglePrecision) {
    // 0.3 as a double is below 0.3f; the comparison is against 0.3f, so the
    // single-precision value itself is not "below 0.3".
    EXPECT_FLOAT_EQ(delayUnitFor(static_cast<float>(0.3)), 400);
    // 0.7f is slightly below the double 0.7, so a comparison in double would put it in the lower
    // band and give 150 instead of about 64.3.
    EXPECT_FLOAT_EQ(delayUnitFor(static_cast<float>(0.7)), 45.0f / 0.7f);
}

TEST(Calibration, MeasuresTheDelayLoopTwice) {
    Rig rig;
    calibrate(rig.state, *rig.machine);
    EXPECT_NEAR(rig.state.calibrationTime, 0.9, 0.01);
    // The tolerance follows from the one above: 45 / 0.89 is about 50.56 and 45 / 0.91 about
    // 49.45.
    EXPECT_NEAR(rig.state.delayUnit, 50, 0.6);

    int delays = 0, timers = 0;
    for (const TraceLine& l : traceLines(rig.trace())) {
        if (l.op == "delay 10000") ++delays;
        if (startsWith(l.op, "timer ")) ++timers;
    }
    EXPECT_EQ(delays, 2);
    EXPECT_EQ(timers, 4);
}

TEST(Calibration, TimingAcrossMidnightStillMeasuresTheLoop) {
    HeadlessOptions options;
    // Half a second before midnight, a 0.9 s timing crosses it. Plain subtraction would give about
    // -86399.1, which the table turns into 800.
    options.clockStart = 86400 - 0.5;
    Rig rig("", options);
    calibrate(rig.state, *rig.machine);
    EXPECT_NEAR(rig.state.calibrationTime, 0.9, 0.01);
    EXPECT_NEAR(rig.state.delayUnit, 50, 0.6);
}

}  // namespace
}  // namespace sv::test
