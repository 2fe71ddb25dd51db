#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

using test::Rig;

TEST(Pacing, OperationsAreChargedTheirCostOnTheClock) {
    Rig rig;
    Machine& m = *rig.machine;
    m.graphicsMode();
    double t0 = m.now();
    m.delay(10000);
    EXPECT_NEAR(m.now() - t0, 0.9, 0.002);

    t0 = m.now();
    for (int i = 0; i < 100; ++i) m.plot(i, 10, 1);
    EXPECT_NEAR(m.now() - t0, 0.44, 0.002);

    t0 = m.now();
    m.line(0, 0, 99, 0, 2);  // 5 ms + 100 pixels
    m.graphicsColor(0, 0);   // 5 ms
    EXPECT_NEAR(m.now() - t0, 0.060, 0.002);

    t0 = m.now();
    m.put(0, 0, rig.state.images.snapshotImage(), PutMode::Copy);  // 5 ms + 13,600 bytes
    EXPECT_NEAR(m.now() - t0, 0.005 + 13600 * 13.5e-6, 0.002);
    t0 = m.now();
    m.put(0, 0, rig.state.images.bank(4), PutMode::Xor);  // slot of 2302 bytes
    EXPECT_NEAR(m.now() - t0, 0.005 + 2298 * 13.5e-6, 0.002);

    t0 = m.now();
    m.cls();
    m.print("free");
    m.delay(0);
    m.delay(-5);
    EXPECT_NEAR(m.now() - t0, 0.0, 1e-9);
}

TEST(Timer, SecondsSinceMidnightAndWrapsAtMidnight) {
    HeadlessOptions o;
    o.clockStart = 23 * 3600 + 59 * 60 + 59;
    Rig rig("", o);
    EXPECT_DOUBLE_EQ(rig.machine->timer(), 86399.0);
    rig.machine->delay(20000);  // 1.8 s
    EXPECT_NEAR(rig.machine->timer(), 0.8, 0.01);
}

TEST(Random, SameSeedSameSequence) {
    Rig rig;
    Machine& m = *rig.machine;
    std::vector<float> first, second;
    m.reseed(5);
    for (int i = 0; i < 60; ++i) first.push_back(m.random());
    m.random();
    m.reseed(5);
    for (int i = 0; i < 60; ++i) second.push_back(m.random());
    EXPECT_EQ(first, second);
    for (float r : first) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
    m.reseed(43200.25);
    EXPECT_NE(m.random(), first[0]);
}

TEST(Keys, ExtendedKeysAndTheBuffer) {
    Rig rig("{f10}{up}{esc}");
    Machine& m = *rig.machine;
    Key f10 = m.waitKey();
    EXPECT_EQ(f10, keys::extended(68));
    EXPECT_NE(f10, std::string(1, keys::Esc));
    EXPECT_EQ(m.waitKey(), keys::extended(72));
    EXPECT_EQ(m.pollKey(), "\x1b");
    EXPECT_EQ(m.pollKey(), "");

    for (int i = 0; i < 20; ++i) m.pushKey("k");
    EXPECT_EQ(m.keysBuffered(), static_cast<std::size_t>(Machine::KeyBufferSize));
}

TEST(Keys, LineInputEchoesAndEditsWithBackspace) {
    Rig rig("shox{bs}w{up}{enter}");
    Machine& m = *rig.machine;
    m.textMode(40);
    m.locate(5, 3);
    EXPECT_EQ(m.lineInput(), "show");
    EXPECT_EQ(m.screen().cell(5, 3).ch, 's');
    EXPECT_EQ(m.screen().cell(5, 6).ch, 'w');
    EXPECT_EQ(m.screen().cell(5, 7).ch, ' ');
    EXPECT_EQ(m.screen().cursorRow(), 6);
}

TEST(Events, F1RunsItsHandlerInsideADelayLoopAndPlayEventsAreNotReentered) {
    Rig rig("{at 0.5}{f1}");
    Machine& m = *rig.machine;
    int f1 = 0;
    m.setF1Handler([&] { ++f1; });
    m.delay(10000);
    EXPECT_EQ(f1, 1);

    int calls = 0, depth = 0, deepest = 0;
    m.setPlayEvent(4, [&] {
        ++calls;
        deepest = std::max(deepest, ++depth);
        m.delay(3);  // services events while the handler runs
        --depth;
    });
    m.playEvent(true);
    m.delay(10);
    m.playEvent(false);
    m.delay(10);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(deepest, 1);
    int after = calls;
    m.delay(10);
    EXPECT_EQ(calls, after);
}

TEST(Leaving, RunExternalEndsTheProgram) {
    Rig rig;
    try {
        rig.machine->runExternal("return30");
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.program, "return30");
    }
}

}  // namespace
}  // namespace sv
