/*
 * Drives a Screen on its own, without a machine or clock, through text, graphics, images and
 * rendering. Text positions are row and column from 1, while pixels are x and y from 0 on a 320 by
 * 200 picture of four colours. Drawing calls return the number of pixels they drew, which lets the
 * tests check clipping by count. The text cursor, the last point, the colours and the palette
 * carry over from call to call, so the order of the steps matters.
 */
#include "machine/screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace sv {
namespace {

TEST(ScreenFormat, NumbersAndPictures) {
    // A number has a blank or a minus in front and a blank behind.
    EXPECT_EQ(Screen::formatNumber(5), " 5 ");
    EXPECT_EQ(Screen::formatNumber(0), " 0 ");
    EXPECT_EQ(Screen::formatNumber(-12), "-12 ");
    EXPECT_EQ(Screen::formatNumber(32767), " 32767 ");
    struct Case {
        const char* picture;
        double value;
        const char* expected;
    };
    // Values are rounded to the picture and set to the right, so 8.8 in ### gives two blanks and a
    // 9. One too wide is printed whole behind a percent sign.
    for (const Case& c : std::vector<Case>{{"#", 7, "7"},
                                           {"##", 5, " 5"},
                                           {"##", 93, "93"},
                                           {"###", 168.4, "168"},
                                           {"###", 8.8, "  9"},
                                           {"###", 0, "  0"},
                                           {"###", 1000, "%1000"}})
        EXPECT_EQ(Screen::formatUsing(c.picture, c.value), c.expected) << c.picture << " " << c.value;
}

TEST(ScreenText, PrintsWrapsAndScrollsLikeATextScreen) {
    Screen s;
    s.textMode(40);
    s.color(14, 1);
    // Two columns are left on row 3, so the third letter wraps to the start of row 4.
    s.locate(3, 39);
    s.print("abc");
    EXPECT_EQ(s.cell(3, 39).ch, 'a');
    EXPECT_EQ(s.cell(3, 40).ch, 'b');
    EXPECT_EQ(s.cell(4, 1).ch, 'c');
    EXPECT_EQ(s.cell(4, 1).fg, 14);
    EXPECT_EQ(s.cell(4, 1).bg, 1);

    // Filling the last row to its end does not scroll; a line end there does.
    s.locate(25, 1);
    s.print(std::string(40, 'z'));
    EXPECT_EQ(s.cell(25, 1).ch, 'z');
    EXPECT_EQ(s.cell(3, 39).ch, 'a');
    // The line end scrolls by one row: the z's go from row 25 to 24 and the 'a' from row 3 to 2.
    s.print("", true);
    EXPECT_EQ(s.cell(24, 1).ch, 'z');
    EXPECT_EQ(s.cell(25, 1).ch, ' ');
    EXPECT_EQ(s.cell(2, 39).ch, 'a');
    EXPECT_EQ(s.cursorRow(), 25);
    EXPECT_EQ(s.cursorCol(), 1);

    s.textMode(80);
    EXPECT_EQ(s.columns(), 80);
    EXPECT_EQ(s.cell(2, 39).ch, ' ');
    s.locate(1, 80);
    s.print("x");
    EXPECT_EQ(s.cell(1, 80).ch, 'x');
}

TEST(ScreenGraphics, PaletteParityAndModeReset) {
    Screen s;
    s.graphicsMode();
    EXPECT_EQ(s.palette(), 1);
    // Only the parity of the number counts: even picks palette 0, odd picks palette 1.
    for (int p : {0, 2, 4}) {
        s.graphicsColor(0, p);
        EXPECT_EQ(s.palette(), 0);
    }
    for (int p : {1, 3}) {
        s.graphicsColor(0, p);
        EXPECT_EQ(s.palette(), 1);
    }
    s.graphicsColor(0, 0);
    // Entering graphics mode again brings back palette 1, whatever was chosen before.
    s.graphicsMode();
    EXPECT_EQ(s.palette(), 1);
}

TEST(ScreenGraphics, PointsRoundAndIgnoreTheOffScreen) {
    Screen s;
    s.graphicsMode();
    // Coordinates round to the nearest pixel, so (10.5, 3.4) lands on (11, 3).
    EXPECT_EQ(s.plot(10.5, 3.4, 2), 1);
    EXPECT_EQ(s.point(11, 3), 2);
    EXPECT_EQ(s.plot(-1, 5), 0);
    EXPECT_EQ(s.plot(320, 5), 0);
    EXPECT_EQ(s.plot(5, 200), 0);
    // Off the screen point gives -1, since 0 is a colour.
    EXPECT_EQ(s.point(320, 0), -1);
    EXPECT_EQ(s.point(0, -1), -1);
    EXPECT_EQ(s.plot(0, 0), 1);
    EXPECT_EQ(s.point(0, 0), 3);  // colour 3 when none is given
}

TEST(ScreenGraphics, LinesDrawBothEndsAndCountTheirPixels) {
    Screen s;
    s.graphicsMode();
    EXPECT_EQ(s.line(10, 10, 20, 10, 1), 11);
    EXPECT_EQ(s.point(10, 10), 1);
    EXPECT_EQ(s.point(20, 10), 1);
    // Goes on from the last point, (20, 10); both ends count, so five rows down make six pixels.
    EXPECT_EQ(s.lineTo(20, 15, 2), 6);
    EXPECT_EQ(s.point(20, 15), 2);
    // Of the eleven points from -5 to 5 only 0 to 5 are visible.
    EXPECT_EQ(s.line(-5, 0, 5, 0, 3), 6);  // clipped: only the visible points count
}

TEST(ScreenGraphics, DrawStringsMoveThePenAndKeepTheirColour) {
    Screen s;
    s.graphicsMode();
    // Sets both the pen's place and the colour that the next string starts with.
    s.plot(0, 199, 3);
    int drawn = s.draw("R10U5");
    EXPECT_EQ(s.lastPoint(), (std::pair{10, 194}));
    // R10 draws 11 pixels and U5 draws 6; the corner is counted in both.
    EXPECT_EQ(drawn, 11 + 6);
    EXPECT_EQ(s.point(5, 199), 3);
    EXPECT_EQ(s.point(10, 196), 3);
    s.draw("c2r3");  // lower case alike; colour carries to later strings
    EXPECT_EQ(s.point(13, 194), 2);
    s.draw("D2");
    EXPECT_EQ(s.point(13, 196), 2);
    EXPECT_EQ(s.lastPoint(), (std::pair{13, 196}));
}

TEST(ScreenImages, CaptureAndPutsRoundTrip) {
    Screen s;
    s.graphicsMode();
    s.line(0, 0, 9, 4, 1);
    s.plot(3, 2, 2);
    s.plot(9, 0, 3);
    std::vector<std::uint8_t> buf(imageBytes(10, 5));
    ASSERT_EQ(s.capture(0, 0, 9, 4, buf), static_cast<int>(buf.size()));
    EXPECT_EQ(readImageHeader(buf).widthPixels, 10);
    EXPECT_EQ(readImageHeader(buf).height, 5);
    EXPECT_EQ(buf[0], 20);  // width in bits

    // A copy, because the puts below change the screen it is compared with.
    std::vector<std::uint8_t> before(s.pixels().begin(), s.pixels().end());
    s.putXor(100, 50, buf);
    EXPECT_EQ(s.point(103, 52), 2);
    EXPECT_EQ(s.point(109, 50), 3);
    // The same image XORed twice at one place cancels out and restores the picture.
    s.putXor(100, 50, buf);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), s.pixels().begin()));

    // XOR over what is there: 1 ^ 2 = 3.
    s.plot(103, 52, 1);
    s.putXor(100, 50, buf);
    EXPECT_EQ(s.point(103, 52), 3);
    // A copy overwrites the 3, where XOR would mix with it.
    s.putCopy(100, 50, buf);
    EXPECT_EQ(s.point(103, 52), 2);

    // Too small a buffer, or a rectangle off the screen, captures nothing.
    std::vector<std::uint8_t> small(buf.size() - 1, 0xAA);
    // The 0xAA filling shows that a refused capture writes nothing, not even a header.
    EXPECT_FALSE(s.capture(0, 0, 9, 4, small));
    EXPECT_EQ(small[0], 0xAA);
    // Column 320 is one past the last, so the rectangle is refused, not clipped.
    EXPECT_FALSE(s.capture(315, 0, 320, 4, buf));
}

TEST(ScreenImages, PutsClipToTheScreenAndReadNoFurtherThanTheirBuffer) {
    Screen s;
    s.graphicsMode();
    std::vector<std::uint8_t> img(imageBytes(8, 8), 0xFF);
    // The header is the width in bits, then the height, each two bytes with the low one first: 8
    // pixels of 2 bits are 16.
    img[0] = 16;
    img[1] = 0;
    img[2] = 8;
    img[3] = 0;
    // The first two puts leave a 4 by 4 corner on the screen; the other two miss it altogether.
    for (auto [x, y] : {std::pair{-4, -4}, {316, 196}, {-100, 50}, {400, 400}}) s.putXor(x, y, img);
    EXPECT_EQ(s.point(0, 0), 3);
    EXPECT_EQ(s.point(319, 199), 3);

    // A header that claims far more than the buffer holds draws only what is there.
    Screen t;
    t.graphicsMode();
    // Claims 4095 bits by 4095 rows but has two bytes of pixels, which is eight pixels of colour 3
    // in row 0.
    std::vector<std::uint8_t> lying = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0xFF};
    t.putCopy(0, 0, lying);
    EXPECT_EQ(t.point(7, 0), 3);
    EXPECT_EQ(t.point(8, 0), 0);
    EXPECT_EQ(t.point(0, 1), 0);
    t.putXor(0, 0, std::span<const std::uint8_t>(lying).first(3));  // no full header: nothing
    // Had the XOR drawn its colour 3 here, the point would now be 0.
    EXPECT_EQ(t.point(0, 0), 3);
}

TEST(ScreenGraphics, TextOnTheGraphicsScreenDrawsGlyphsInColourThree) {
    Screen s;
    s.graphicsMode();
    s.locate(12, 13);
    s.print("M", true);
    int lit = 0;
    // Cells are 8 by 8 pixels, so row 12, column 13 starts at x = 12 x 8 = 96 and y = 11 x 8 = 88.
    for (int y = 88; y < 96; ++y)
        for (int x = 96; x < 104; ++x) {
            int c = s.point(x, y);
            EXPECT_TRUE(c == 0 || c == 3);
            lit += c == 3;
        }
    EXPECT_GT(lit, 10);
    // The character is kept as text as well as drawn in pixels.
    EXPECT_EQ(s.cell(12, 13).ch, 'M');
    EXPECT_EQ(s.cursorRow(), 13);
}

TEST(ScreenRender, SizesAndColours) {
    Screen s;
    s.textMode(80);
    EXPECT_EQ(s.render(true).width, 640);
    s.textMode(40);
    // 30 is 14 + 16: yellow that blinks. The argument of render picks the phase, and in the off
    // phase the background shows.
    s.color(30, 0);
    // 0xDB is the full block, so even the corner pixel has the text's colour.
    s.print("\xDB");
    RgbImage on = s.render(true), off = s.render(false);
    EXPECT_EQ(on.width, 320);
    EXPECT_EQ(on.pixels[0], 0xFFFF55u);
    EXPECT_EQ(off.pixels[0], 0x000000u);
    s.graphicsMode();
    s.plot(0, 0, 1);
    EXPECT_EQ(s.render(true).pixels[0], 0x55FFFFu);
    // Changing the palette recolours what is already drawn: the same pixel turns from cyan to
    // green.
    s.graphicsColor(0, 0);
    EXPECT_EQ(s.render(true).pixels[0], 0x55FF55u);
}

TEST(Rounding, HalvesGoAwayFromZero) {
    // Rounding halves to even would give 0, 0 and 2 for 0.5, -0.5 and 2.5.
    EXPECT_EQ(roundi(0.5), 1);
    EXPECT_EQ(roundi(-0.5), -1);
    EXPECT_EQ(roundi(1.49), 1);
    EXPECT_EQ(roundi(2.5), 3);
}

}  // namespace
}  // namespace sv
