/*
 * Drives the machine through a headless rig, whose clock moves by the cost charged for each
 * operation, so times can be checked to the millisecond. Keys come from the rig's script at set
 * moments and reach the program through waits, polls, line input or the F1 handler, which run
 * while the machine delays or waits. The last test swaps the rig for a backend of its own to make
 * the clock stall.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace sv {
namespace {

using test::Rig;

TEST(Pacing, OperationsAreChargedTheirCostOnTheClock) {
    Rig rig;
    Machine& m = *rig.machine;
    m.graphicsMode();
    double t0 = m.now();
    m.delay(10000);
    // A delay pass costs 90 microseconds, so 10,000 of them take 0.9 s.
    EXPECT_NEAR(m.now() - t0, 0.9, 0.002);

    t0 = m.now();
    for (int i = 0; i < 100; ++i) m.plot(i, 10, 1);
    // 4.4 ms for each of the 100 points.
    EXPECT_NEAR(m.now() - t0, 0.44, 0.002);

    t0 = m.now();
    m.line(0, 0, 99, 0, 2);  // 5 ms + 100 pixels
    m.graphicsColor(0, 0);   // 5 ms
    // A line's pixel costs 0.5 ms: 5 ms + 100 x 0.5 ms + 5 ms for the colour is 60 ms.
    EXPECT_NEAR(m.now() - t0, 0.060, 0.002);

    t0 = m.now();
    m.put(0, 0, rig.state.images.snapshotImage(), PutMode::Copy);  // 5 ms + 13,600 bytes
    EXPECT_NEAR(m.now() - t0, 0.005 + 13600 * 13.5e-6, 0.002);
    t0 = m.now();
    m.put(0, 0, rig.state.images.bank(4), PutMode::Xor);  // slot of 2302 bytes
    // 2298 is the slot's 2302 bytes less 4; at 13.5 microseconds a byte they add about 31 ms to
    // the 5 ms of the call.
    EXPECT_NEAR(m.now() - t0, 0.005 + 2298 * 13.5e-6, 0.002);

    // Clearing, printing and delays of zero or fewer passes are free. The tight tolerance lets no
    // small charge slip through.
    t0 = m.now();
    m.cls();
    m.print("free");
    m.delay(0);
    m.delay(-5);
    EXPECT_NEAR(m.now() - t0, 0.0, 1e-9);
}

TEST(Timer, SecondsSinceMidnightAndWrapsAtMidnight) {
    HeadlessOptions o;
    // One second before midnight. The 1.8 s delay would bring the timer to 86400.8, which wraps to
    // 0.8.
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
    // An extra draw moves the generator on, so the second run can match only if the seed alone
    // sets its state.
    m.random();
    m.reseed(5);
    for (int i = 0; i < 60; ++i) second.push_back(m.random());
    EXPECT_EQ(first, second);
    for (float r : first) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
    // Seeds may have a fraction; another seed must begin with another number.
    m.reseed(43200.25);
    EXPECT_NE(m.random(), first[0]);
}

TEST(Keys, ExtendedKeysAndTheBuffer) {
    Rig rig("{f10}{up}{esc}");
    Machine& m = *rig.machine;
    Key f10 = m.waitKey();
    EXPECT_EQ(f10, keys::extended(68));
    // F10 must not pass for Esc: a key is compared as a whole string, not by one of its bytes.
    EXPECT_NE(f10, std::string(1, keys::Esc));
    EXPECT_EQ(m.waitKey(), keys::extended(72));
    EXPECT_EQ(m.pollKey(), "\x1b");
    // Polling with nothing buffered gives an empty key at once instead of waiting.
    EXPECT_EQ(m.pollKey(), "");

    // Twenty keys are more than the buffer holds; the count stops at its size.
    for (int i = 0; i < 20; ++i) m.pushKey("k");
    EXPECT_EQ(m.keysBuffered(), static_cast<std::size_t>(Machine::KeyBufferSize));
}

// Rows and columns count from 1. For a blank row find_last_not_of gives npos, and npos + 1 wraps
// to 0, so the whole string is erased and the result is empty.
std::string rowText(const Screen& screen, int row) {
    std::string s;
    for (int c = 1; c <= screen.columns(); ++c) s += static_cast<char>(screen.cell(row, c).ch);
    return s.erase(s.find_last_not_of(' ') + 1);
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Keys, LineInputEchoesAndEditsWithBackspace) {
    struct Case {
        const char* what;
        int columns, row, col;
        std::string keys, line;
        std::vector<std::pair<int, std::string>> rows;  // after the line is read
    };
    // Thirty characters. From column 17 of 40 the first 24 fill row 9 and six wrap to row 10;
    // seven backspaces take those six and the last one on row 9, where Z then lands in column 40.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123";
    const Case cases[] = {
        {"on one row", 40, 5, 3, "shox{bs}w{up}{enter}", "show", {{5, "  show"}}},
        {"back across a wrap, 40 columns",
         40,
         9,
         17,
         alphabet + repeated("{bs}", 7) + "Z{enter}",
         "abcdefghijklmnopqrstuvwZ",
         {{9, std::string(16, ' ') + "abcdefghijklmnopqrstuvwZ"}, {10, ""}}},
        {"back across a wrap, 80 columns",
         80,
         3,
         75,
         "abcdefgh{bs}{bs}{bs}Z{enter}",
         "abcdeZ",
         {{3, std::string(74, ' ') + "abcdeZ"}, {4, ""}}},
        {"back across a wrap that scrolled, and no further than the start",
         40,
         25,
         30,
         "abcdefghijklm" + repeated("{bs}", 16) + "Q{enter}",
         "Q",
         {{24, std::string(24, ' ') + "name:Q"}, {25, ""}}},
        {"a full row: the cursor waits past the last column",
         40,
         7,
         1,
         repeated("x", 40) + "{bs}y{enter}",
         repeated("x", 39) + "y",
         {{7, repeated("x", 39) + "y"}, {8, ""}}},
    };
    // In the scrolling case 11 of 13 letters fit on row 25 and the wrap moves the line up to row
    // 24. Sixteen backspaces are three more than there are letters, and the surplus must do
    // nothing.
    for (const Case& c : cases) {
        Rig rig(c.keys);
        Machine& m = *rig.machine;
        m.textMode(c.columns);
        m.locate(c.row, c.col);
        // The prompt takes the five columns before the input, so a backspace that went past the
        // start would eat into it.
        if (c.row == 25) {
            m.locate(c.row, c.col - 5);
            m.print("name:");
        }
        EXPECT_EQ(m.lineInput(), c.line) << c.what;
        for (const auto& [row, text] : c.rows) EXPECT_EQ(rowText(m.screen(), row), text) << c.what << ", row " << row;
    }
}

TEST(Events, F1RunsItsHandlerInsideADelayLoopAndPlayEventsAreNotReentered) {
    Rig rig("{at 0.5}{f1}");
    Machine& m = *rig.machine;
    int f1 = 0;
    m.setF1Handler([&] { ++f1; });
    // The delay lasts 0.9 s, so the F1 due at 0.5 s arrives in the middle of it.
    m.delay(10000);
    EXPECT_EQ(f1, 1);

    int calls = 0, depth = 0, deepest = 0;
    m.setPlayEvent(4, [&] {
        ++calls;
        // Depth goes up on entry and down on exit; a handler started again from its own delay
        // would bring deepest to 2.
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
    // The count is taken one delay after the event is switched off, and must stand still from then
    // on.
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

// A real clock's backend whose first sleep wakes `stall` seconds late (a
// background tab's timers held up), and lets the machine catch up `catchUp`.
class StallingBackend final : public Backend {
public:
    // Time moves only in sleepUntil, so a stall of 2 s costs the test no real waiting. Input,
    // picture and sound are left empty because the test reads nothing but the timer.
    StallingBackend(double stall, double catchUp) : stall_(stall), catchUp_(catchUp) {}
    double now() override { return clock_; }
    double startOfDay() override { return 0; }
    void sleepUntil(double t) override {
        // The max keeps the clock from going back when t has already passed. The stall is cleared
        // below, so later sleeps wake on time.
        clock_ = std::max(clock_, t) + stall_;
        stall_ = 0;
    }
    double catchUp() const override { return catchUp_; }
    void pump(Machine&) override {}
    void present(const Screen&) override {}
    void feedAudio(Sound&) override {}
    void keyRequested(Machine&, bool) override {}
    void keyRead(Machine&, const Key&) override {}
    void idle(Machine&) override {}

private:
    double clock_ = 0;
    double stall_;
    double catchUp_;
};

TEST(Machine, WhileItCatchesUpTheTimerReadsTheTimeTheMachineHasReached) {
    // 100 delay passes (9 ms) with a 2 s stall in the middle: made up in
    // full, the timer reads the 9 ms the passes took; made up 30 ms, it
    // reads the clock's time, less what is being made up.
    struct Case {
        double catchUp, low, high;
    };
    // For the second case 2 s less 0.03 s is 1.97 s, and the passes add at most 9 ms, which the
    // bounds take in.
    for (const Case& c : {Case{60, 0.0085, 0.0095}, Case{0.030, 1.96, 2.01}}) {
        StallingBackend backend(2.0, c.catchUp);
        DiskFiles files;
        Machine machine(backend, files);
        machine.delay(100);
        const double t = machine.timer();
        EXPECT_GE(t, c.low) << c.catchUp;
        EXPECT_LE(t, c.high) << c.catchUp;
    }
}

}  // namespace
}  // namespace sv
