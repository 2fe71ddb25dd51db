#include "hosts/sdl/picture_layout.h"
#include "machine/audio_feed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace sv::window {
namespace {

TEST(PictureRect, TheLargestFourByThreeThatFitsCentredInTheWindow) {
    struct Case {
        int w, h;
        PixelRect expected;
    };
    const std::vector<Case> cases = {
        {960, 720, {0, 0, 960, 720}},        // the default window
        {1100, 700, {83, 0, 933, 700}},      // wide: the height filled
        {1920, 1080, {240, 0, 1440, 1080}},  // full HD
        {3840, 2160, {480, 0, 2880, 2160}},  // 4K
        {1000, 2000, {0, 625, 1000, 750}},   // tall: the width filled
        {701, 526, {0, 0, 701, 526}},        // 525.75 rows, rounded
        {200, 300, {0, 75, 200, 150}},      {400, 100, {133, 0, 133, 100}}, {0, 720, {}}, {720, -1, {}},  // minimised
    };
    for (const Case& c : cases) EXPECT_EQ(pictureRect(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(PictureRect, WholeMultiplesOf320x240CentredInTheWindow) {
    struct Case {
        int w, h;
        PixelRect expected;
    };
    const std::vector<Case> cases = {
        {960, 720, {0, 0, 960, 720}},                                       // the default window: exactly 3x
        {1920, 1080, {320, 60, 1280, 960}},                                 // full HD: 4x, black borders all round
        {1000, 2000, {20, 640, 960, 720}},                                  // tall window: limited by the width
        {659, 481, {9, 0, 640, 480}},                                       // odd leftovers split, rounding down
        {320, 240, {0, 0, 320, 240}},       {200, 300, {0, 75, 200, 150}},  // smaller than 1x: largest 4:3 that fits
        {400, 100, {133, 0, 133, 100}},     {0, 720, {}},                   // minimised
    };
    for (const Case& c : cases) EXPECT_EQ(pictureRect(c.w, c.h, true), c.expected) << c.w << "x" << c.h;
}

TEST(PictureRect, AlwaysFourByThreeAndInsideTheWindow) {
    for (bool whole : {false, true}) {
        for (int w = 1; w <= 2600; w += 37) {
            for (int h = 1; h <= 1700; h += 29) {
                PixelRect r = pictureRect(w, h, whole);
                ASSERT_GE(r.x, 0);
                ASSERT_GE(r.y, 0);
                ASSERT_LE(r.x + r.w, w);
                ASSERT_LE(r.y + r.h, h);
                // Square pixels: 4:3 to within the rounding of one side, and
                // one side of the window filled unless whole multiples are asked for.
                ASSERT_LE(std::abs(r.w * 3 - r.h * 4), 3) << w << "x" << h;
                if (!whole) {
                    ASSERT_TRUE(r.w == w || r.h == h) << w << "x" << h;
                } else if (r.w >= 320) {
                    ASSERT_EQ(r.w * 3, r.h * 4) << w << "x" << h;
                }
            }
        }
    }
}

TEST(Prescale, EnlargesToAtLeastThePicture) {
    // 40-column text and graphics, and 80-column text, at 3x and 4x.
    EXPECT_EQ(prescale(320, 200, {0, 0, 960, 720}), (Prescale{3, 4}));
    EXPECT_EQ(prescale(640, 200, {0, 0, 960, 720}), (Prescale{2, 4}));
    EXPECT_EQ(prescale(320, 200, {0, 0, 1280, 960}), (Prescale{4, 5}));
    EXPECT_EQ(prescale(320, 200, {0, 0, 200, 150}), (Prescale{1, 1}));
    EXPECT_EQ(prescale(0, 0, {0, 0, 960, 720}), (Prescale{1, 1}));
}

TEST(Prescale, SmoothsOnlyWhereRowsWouldComeOutUneven) {
    struct Case {
        int w, h;
        PixelRect picture;
        bool smooth;
    };
    const std::vector<Case> cases = {
        {320, 200, {0, 0, 960, 720}, true},     // 3.6 window rows per row
        {640, 200, {0, 0, 960, 720}, true},     // 1.5 columns per column
        {320, 200, {0, 0, 1280, 960}, true},    // 4.8
        {320, 200, {0, 0, 1600, 1200}, false},  // exactly 5 x 6
        {320, 200, {0, 0, 2880, 2160}, false},  // 10.8: too fine to show
        {320, 200, {0, 0, 320, 200}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsSmoothing(c.w, c.h, c.picture), c.smooth) << c.picture.w << "x" << c.picture.h;
}

// Plays a device that consumes samples at the clock's rate, feeding it the
// way the window backend does, and reports what it heard.
struct FakeDevice {
    static constexpr std::int64_t L = 1200;
    std::int64_t next = 0, queued = 0, clock = 0;
    std::int64_t silencePadded = 0, skipped = 0, rendered = 0;

    void feed() {
        AudioPlan p = planAudio(next, queued, clock, L);
        ASSERT_GE(p.from, next);
        ASSERT_GE(p.count, 0);
        ASSERT_GE(p.silence, 0);
        skipped += p.from - next;
        silencePadded += p.silence;
        rendered += p.count;
        queued += p.silence + p.count;
        next = p.from + p.count;
    }
    // The clock moves on `samples`; the device plays `played` (its own clock).
    void pass(std::int64_t samples, std::int64_t played = -1) {
        clock += samples;
        std::int64_t p = played < 0 ? samples : played;
        if (p > queued) underruns += p - queued;
        queued = std::max<std::int64_t>(0, queued - p);
    }
    std::int64_t underruns = 0;
};

TEST(PlanAudio, SteadyFeedingKeepsTheDelayWithoutGapsOrSkips) {
    FakeDevice d;
    d.feed();  // the start pads the delay line
    EXPECT_EQ(d.silencePadded, FakeDevice::L);
    for (int i = 0; i < 48000; ++i) {  // 10 s, fed every 0.2 ms to every 9 ms
        d.pass(10 + (i * 7919) % 420);
        d.feed();
        ASSERT_GT(d.queued, 0) << "the device ran dry at feed " << i;
        ASSERT_LE(d.queued, 2 * FakeDevice::L);
    }
    EXPECT_EQ(d.silencePadded, FakeDevice::L);
    EXPECT_EQ(d.skipped, 0);
    // Everything up to the clock was rendered, apart from the last small feed.
    EXPECT_GE(d.rendered, d.clock - FakeDevice::L / 8);
    EXPECT_LE(d.rendered, d.clock);
}

TEST(PlanAudio, AfterAStallTheSoundCatchesUpWithTheClock) {
    FakeDevice d;
    d.feed();
    d.pass(500);
    d.feed();
    d.pass(48000);  // a second without feeding
    d.feed();
    EXPECT_GT(d.skipped, 40000);
    EXPECT_EQ(d.next, d.clock);
    EXPECT_GE(d.queued, FakeDevice::L);
    EXPECT_LE(d.queued, 2 * FakeDevice::L);
    // and then it goes on without further skips
    std::int64_t skipped = d.skipped;
    for (int i = 0; i < 1000; ++i) {
        d.pass(96);
        d.feed();
    }
    EXPECT_EQ(d.skipped, skipped);
    EXPECT_LE(d.queued, 2 * FakeDevice::L);
}

TEST(PlanAudio, NeverRendersFarAheadOfTheClock) {
    FakeDevice d;
    for (int i = 0; i < 5000; ++i) {
        d.pass(i % 3 == 0 ? 2000 : 7);  // stalls and bursts mixed
        d.feed();
        ASSERT_LE(d.next, d.clock + FakeDevice::L / 2);
    }
}

TEST(PlanAudio, ADeviceFasterThanTheClockGetsSoundAheadBeforeAnyGap) {
    // A device playing 1% fast drains the delay line by 12 samples a second;
    // the lead bridges that for a while, then silence fills in, never an underrun.
    FakeDevice d;
    d.feed();
    for (int i = 0; i < 100 * 60 * 3; ++i) {  // three minutes, fed every 10 ms
        d.pass(480, 485);
        d.feed();
        ASSERT_LE(d.next, d.clock + FakeDevice::L / 2);
    }
    EXPECT_EQ(d.underruns, 0);
    EXPECT_EQ(d.skipped, 0);
    // Everything the clock passed was rendered.
    EXPECT_GE(d.rendered, d.clock);
}

}  // namespace
}  // namespace sv::window
