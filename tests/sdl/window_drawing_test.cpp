// What the window's thread uses to draw only what changed: the comparison
// of screens, the rows of a picture that changed, and the scaler that
// rescales only the rows a change reaches.
#include "hosts/sdl/picture_scaler.h"
#include "hosts/sdl/screen_changes.h"
#include "machine/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace sv::window {
namespace {

std::vector<std::uint32_t> randomPixels(int w, int h, std::mt19937& random) {
    // The colours a screen shows, so blends of unlike neighbours are common.
    const std::uint32_t colours[] = {0x000000, 0x55ffff, 0xff55ff, 0xffffff, 0x0000aa, 0xaa5500};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    for (auto& p : pixels) p = colours[random() % 6];
    return pixels;
}

// A source of w x h pixels and the picture it is scaled to.
struct Sizes {
    int w, h, pw, ph;
};

std::vector<std::uint32_t> scaledWhole(const std::vector<std::uint32_t>& source, int w, int h, int pw, int ph) {
    PictureScaler scaler;
    scaler.resize(w, h, pw, ph);
    scaler.update(source, {0, h - 1});
    return {scaler.pixels().begin(), scaler.pixels().end()};
}

TEST(PictureScaler, WholeMultiplesAreExactEnlargements) {
    std::mt19937 random(1);
    for (Sizes c : {Sizes{320, 200, 1600, 1200}, Sizes{320, 200, 960, 800}, Sizes{640, 200, 1280, 1000}}) {
        auto source = randomPixels(c.w, c.h, random);
        auto picture = scaledWhole(source, c.w, c.h, c.pw, c.ph);
        int kx = c.pw / c.w, ky = c.ph / c.h;
        for (int y = 0; y < c.ph; ++y)
            for (int x = 0; x < c.pw; ++x)
                ASSERT_EQ(picture[static_cast<std::size_t>(y * c.pw + x)],
                          source[static_cast<std::size_t>((y / ky) * c.w + x / kx)])
                    << c.pw << "x" << c.ph << " at " << x << "," << y;
    }
}

TEST(PictureScaler, UnevenSizesKeepEveryPixelsCentreAndBlendOnlyAtSeams) {
    // 40 and 80 columns in the default window, and 4.8 rows a row.
    std::mt19937 random(2);
    for (Sizes c : {Sizes{320, 200, 960, 720}, Sizes{640, 200, 960, 720}, Sizes{320, 200, 1280, 960}}) {
        auto source = randomPixels(c.w, c.h, random);
        auto picture = scaledWhole(source, c.w, c.h, c.pw, c.ph);
        auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y * c.pw + x)]; };
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                // Sampled at the source pixel's centre, as the window test does.
                int px = (2 * x + 1) * c.pw / (2 * c.w), py = (2 * y + 1) * c.ph / (2 * c.h);
                ASSERT_EQ(at(px, py), source[static_cast<std::size_t>(y * c.w + x)])
                    << c.pw << "x" << c.ph << " source " << x << "," << y;
            }
        }
        // Every channel of every picture pixel lies between those of the
        // source pixels around it: a blend, never a new colour.
        for (int y = 0; y < c.ph; ++y) {
            for (int x = 0; x < c.pw; ++x) {
                int sx = x * c.w / c.pw, sy = y * c.h / c.ph;
                for (int shift : {0, 8, 16}) {
                    int lo = 255, hi = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            int u = std::clamp(sx + dx, 0, c.w - 1), v = std::clamp(sy + dy, 0, c.h - 1);
                            int channel =
                                static_cast<int>(source[static_cast<std::size_t>(v * c.w + u)] >> shift) & 255;
                            lo = std::min(lo, channel);
                            hi = std::max(hi, channel);
                        }
                    }
                    int got = static_cast<int>(at(x, y) >> shift) & 255;
                    ASSERT_TRUE(got >= lo && got <= hi) << x << "," << y;
                }
            }
        }
    }
}

TEST(PictureScaler, RescalingTheChangedRowsGivesTheWholeRescale) {
    std::mt19937 random(3);
    for (Sizes c : {Sizes{320, 200, 960, 720}, Sizes{640, 200, 960, 720}, Sizes{320, 200, 1600, 1200},
                    Sizes{320, 200, 200, 150}}) {
        auto source = randomPixels(c.w, c.h, random);
        PictureScaler scaler;
        scaler.resize(c.w, c.h, c.pw, c.ph);
        scaler.update(source, {0, c.h - 1});
        for (int round = 0; round < 30; ++round) {
            // A band of changed rows, sometimes at the edges, sometimes one row.
            int first = static_cast<int>(random() % static_cast<unsigned>(c.h));
            int last = std::min(c.h - 1, first + static_cast<int>(random() % 12));
            if (round == 0) first = 0;
            if (round == 1) first = last = c.h - 1;
            for (int y = first; y <= last; ++y)
                for (int x = 0; x < c.w; x += 1 + static_cast<int>(random() % 5))
                    source[static_cast<std::size_t>(y * c.w + x)] ^= 0xffffff;
            auto rows = scaler.update(source, {first, last});
            ASSERT_TRUE(rows);
            auto whole = scaledWhole(source, c.w, c.h, c.pw, c.ph);
            ASSERT_TRUE(std::equal(whole.begin(), whole.end(), scaler.pixels().begin()))
                << c.pw << "x" << c.ph << " rows " << first << "-" << last;
            // The rows it reports rewritten are all the picture rows that changed.
            EXPECT_LE(rows->first, first * c.ph / c.h);
            EXPECT_GE(rows->last, (last + 1) * c.ph / c.h - 1);
        }
    }
}

TEST(PictureScaler, NothingToDoForNoRowsOrNoPicture) {
    std::vector<std::uint32_t> source(320 * 200, 0xffffff);
    PictureScaler scaler;
    scaler.resize(320, 200, 960, 720);
    EXPECT_FALSE(scaler.update(source, {5, 4}));
    EXPECT_FALSE(scaler.update(std::span(source).first(100), {0, 199}));  // too short for the size
    scaler.resize(320, 200, 0, 0);                                        // minimised
    EXPECT_FALSE(scaler.update(source, {0, 199}));
}

TEST(ChangedRows, FromTheFirstToTheLastRowThatDiffers) {
    Screen screen;
    screen.graphicsMode();
    RgbImage before = screen.render(true);
    struct Case {
        std::vector<std::pair<int, int>> points;
        std::optional<RowSpan> rows;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{{10, 5}}, RowSpan{5, 5}},
        {{{319, 3}, {0, 150}}, RowSpan{3, 150}},
        {{{0, 0}, {319, 199}}, RowSpan{0, 199}},
    };
    for (const Case& c : cases) {
        Screen changed = screen;
        for (auto [x, y] : c.points) changed.plot(x, y, 3);
        EXPECT_EQ(changedRows(before, changed.render(true)), c.rows) << c.points.size() << " points";
    }
    // Another size (a change of mode) changes every row.
    Screen text;
    text.textMode(80);
    EXPECT_EQ(changedRows(before, text.render(true)), (RowSpan{0, 199}));
    EXPECT_EQ(changedRows(RgbImage{}, before), (RowSpan{0, 199}));
}

TEST(SamePicture, OnlyWhatShowsCounts) {
    Screen base;
    base.textMode(80);
    base.print("MAIN MENU");
    Screen graphics;
    graphics.graphicsMode();

    struct Case {
        const char* what;
        Screen screen;
        bool same;
    };
    auto text = [&](auto change) {
        Screen s = base;
        change(s);
        return s;
    };
    auto picture = [&](auto change) {
        Screen s = graphics;
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"cursor moved", text([](Screen& s) { s.locate(20, 5); }), true},
        {"colour for the next print", text([](Screen& s) { s.color(14, 1); }), true},
        {"a character", text([](Screen& s) { s.print("!"); }), false},
        {"a cell past column 40", text([](Screen& s) {
             s.locate(25, 70);
             s.print("x");
         }),
         false},
        {"a colour printed", text([](Screen& s) {
             s.locate(1, 1);
             s.color(4);
             s.print("M");
         }),
         false},
        {"blinking", text([](Screen& s) {
             s.locate(1, 1);
             s.color(23);
             s.print("M");
         }),
         false},
        {"40 columns", text([](Screen& s) { s.textMode(40); }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(samePicture(base, c.screen), c.same) << c.what;

    const std::vector<Case> graphicsCases = {
        {"the pen colour", picture([](Screen& s) { s.draw("C2"); }), true},
        {"a pixel", picture([](Screen& s) { s.plot(319, 199, 1); }), false},
        {"the palette", picture([](Screen& s) { s.graphicsColor(0, 0); }), false},
        {"the background", picture([](Screen& s) { s.graphicsColor(1, 1); }), false},
    };
    for (const Case& c : graphicsCases) EXPECT_EQ(samePicture(graphics, c.screen), c.same) << c.what;
    EXPECT_FALSE(samePicture(base, graphics));
}

TEST(HasBlinkingText, AnyCellInABlinkingColour) {
    Screen s;
    s.textMode(40);
    s.print("PRESS A KEY");
    EXPECT_FALSE(hasBlinkingText(s));
    s.locate(12, 20);
    s.color(16 + 14);
    s.print("*");
    EXPECT_TRUE(hasBlinkingText(s));
    s.cls();  // blanks in the blinking colour: nothing to see blink
    EXPECT_FALSE(hasBlinkingText(s));
    s.graphicsMode();
    EXPECT_FALSE(hasBlinkingText(s));
}

}  // namespace
}  // namespace sv::window
