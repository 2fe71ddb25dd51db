// The skyline selection and the skyline editor, driven by key scripts.
#include "tests/editing/editing_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace sv {
namespace {

using test::countLines;
using test::Rig;
using test::rowText;

std::string times(int n, const std::string& key) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// A pixel of an image buffer (x, y within the image).
int imagePixel(std::span<const std::uint8_t> image, int x, int y) {
    const int rowBytes = (readImageHeader(image).widthPixels + 3) / 4;
    const std::uint8_t b = image[static_cast<std::size_t>(4 + y * rowBytes + x / 4)];
    return (b >> (6 - 2 * (x % 4))) & 3;
}

TEST(SkylineSelection, ShowsTheChoicesAndTakesOneToThree) {
    Rig rig("5a{enter}{f7}2");
    rig.state.currentRoutine = 3;
    rig.state.routineCount = 9;
    std::vector<std::uint8_t> image(rig.state.images.slot(37).begin(), rig.state.images.slot(37).end());
    std::string screen;
    test::TraceWatch watch([&](const std::string& line) {
        if (line.ends_with("key 2")) screen = dumpText(rig.machine->screen());
    });
    rig.machine->setTrace(&watch.stream);
    test::run(rig, Step::SkylineSelect);
    EXPECT_EQ(rig.state.routineCount, 3);
    EXPECT_EQ(rig.state.skylineChoice, "2");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), rig.state.images.slot(37).begin()));
    std::istringstream lines(screen);
    std::vector<std::string> rows;
    for (std::string l; std::getline(lines, l);) rows.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[7], "        SKYLINES AVAILABLE ARE:");
    EXPECT_EQ(rows[9], "           1) New York City");
    EXPECT_EQ(rows[11], "           2) San Antonio");
    EXPECT_EQ(rows[13], "           3) San Francisco");
    EXPECT_EQ(rows[15], "           4) Draw your own");
    EXPECT_EQ(rows[18], "            Your choice ??");
}

TEST(SkylineSelection, ColoursAndCursor) {
    Rig rig;
    rig.state.currentRoutine = 1;
    test::run(rig, Step::SkylineSelect);
    const Screen& s = rig.machine->screen();
    EXPECT_EQ(s.mode(), ScreenMode::Text40);
    EXPECT_EQ(s.cell(8, 9).fg, 14);
    EXPECT_EQ(s.cell(10, 12).fg, 3);
    EXPECT_EQ(s.cell(16, 12).fg, 3);
    EXPECT_EQ(s.cell(19, 13).fg, 14);
    EXPECT_EQ(s.cursorRow(), 19);
    EXPECT_EQ(s.cursorCol(), 27);
}

TEST(SkylineSelection, NoRoutinesReturnsToTheMainMenu) {
    Rig rig;
    rig.state.routineCount = 6;
    test::run(rig, Step::SkylineSelect);
    EXPECT_EQ(rig.state.routineCount, 6);
    EXPECT_NE(dumpText(rig.machine->screen()).find("Options are:"), std::string::npos);
}

// Editor runs: the script's keys, then the editor polls on until the clock
// gives up, so the screen can be looked at as the user left it.
struct Editor {
    explicit Editor(const std::string& keys) : rig(keys, options()) {
        rig.state.skylineChoice = "4";
        rig.state.routineCount = rig.state.currentRoutine = 1;
        end = test::run(rig, Step::SkylineEditor);
    }
    static HeadlessOptions options() {
        HeadlessOptions o;
        o.maxSeconds = 40;
        return o;
    }
    const Screen& screen() const { return rig.machine->screen(); }
    std::string readout() const { return test::textAt(screen(), 16, 12, 14); }
    Rig rig;
    test::RunResult end;
};

TEST(SkylineEditor, StartScreen) {
    Editor e("");
    ASSERT_EQ(e.end.end, test::RunResult::End::Timeout);
    const Screen& s = e.screen();
    EXPECT_EQ(s.mode(), ScreenMode::Graphics);
    EXPECT_EQ(s.palette(), 1);
    EXPECT_EQ(rowText(s, 1), "      Use the arrow keys to draw.");
    EXPECT_EQ(rowText(s, 3), "              w = white");
    EXPECT_EQ(rowText(s, 4), "              b = blue");
    EXPECT_EQ(rowText(s, 5), "              r = red");
    EXPECT_EQ(rowText(s, 6), "              x = black");
    EXPECT_EQ(rowText(s, 8), "  F7 = start over    F10 = finished");
    EXPECT_EQ(rowText(s, 11), "    You start in lower left corner.");
    EXPECT_EQ(rowText(s, 13), "          Stay below red line.");
    EXPECT_EQ(e.readout(), "X=  1    Y=  1");
    // The limit line, level at row 159 with its notch down to row 185.
    for (auto [x, y] :
         {std::pair{0, 159}, {138, 159}, {141, 172}, {144, 185}, {152, 185}, {160, 185}, {166, 159}, {319, 159}})
        EXPECT_EQ(s.pixel(x, y), 2) << x << "," << y;
    EXPECT_EQ(s.pixel(152, 184), 0);
    EXPECT_EQ(s.pixel(200, 160), 0);
    // The pen blinks: the pixel under it is swapped on every pass.
    EXPECT_GT(countLines(e.rig.trace(), "plot 0 199 0"), 10);
    EXPECT_GT(countLines(e.rig.trace(), "plot 0 199 3"), 10);
}

TEST(SkylineEditor, ColourKeys) {
    struct Case {
        const char* key;
        int colour;
    };
    for (const Case& c : {Case{"", 3}, Case{"r", 2}, Case{"b", 1}, Case{"w", 3}, Case{"x", 0}, Case{"R", 3},
                          Case{"W", 3}, Case{"B", 3}, Case{"X", 3}, Case{"rR", 2}}) {
        Editor e(std::string(c.key) + "{up}{up}{right}");
        EXPECT_EQ(e.screen().pixel(0, 198), c.colour) << c.key;
        EXPECT_EQ(e.screen().pixel(0, 197), c.colour) << c.key;
        EXPECT_EQ(e.readout(), "X=  2    Y=  3") << c.key;
    }
}

TEST(SkylineEditor, PenStaysOnTheScreen) {
    struct Case {
        std::string keys;
        const char* readout;
    };
    const Case cases[] = {
        {"{left}{down}", "X=  1    Y=  1"},
        {times(210, "{up}"), "X=  1    Y=200"},
        {times(9, "{up}") + times(330, "{right}"), "X=320    Y= 10"},
        {times(9, "{up}") + times(330, "{right}") + "{down}" + times(12, "{down}"), "X=320    Y=  1"},
    };
    for (const auto& c : cases) {
        Editor e(c.keys);
        EXPECT_EQ(e.readout(), c.readout);
    }
    Editor corner(times(9, "{up}") + times(330, "{right}"));
    for (int x = 0; x < 319; ++x) EXPECT_EQ(corner.screen().pixel(x, 190), 3) << x;  // 319: the blinking pen
}

TEST(SkylineEditor, LockedZoneHoldsThePen) {
    // Along row 170 the pen enters column 139 and then no arrow moves it.
    const std::string toZone = times(29, "{up}") + times(130, "{right}") + times(9, "{right}");
    Editor e(toZone + "{right}{right}{up}{down}{left}{left}");
    EXPECT_EQ(e.readout(), "X=140    Y= 30");
    EXPECT_EQ(e.screen().pixel(138, 170), 3);

    // F7 still starts over and F10 still finishes.
    Editor again(toZone + "{right}{f7}{up}");
    EXPECT_EQ(again.readout(), "X=  1    Y=  2");
    EXPECT_EQ(again.screen().pixel(100, 170), 0);  // the drawing is gone
    EXPECT_EQ(again.screen().pixel(0, 198), 3);

    Editor done(toZone + "{right}{f10}");
    EXPECT_EQ(countLines(done.rig.trace(), "capture 0 160 319 199 bank 37"), 1);
    EXPECT_EQ(imagePixel(done.rig.state.images.slot(37), 100, 10), 3);
}

TEST(SkylineEditor, RowsBelowTheNotchFloorCrossFreely) {
    struct Case {
        int ups;
        const char* readout;
    };
    // Row 184 and below cross the notch; row 183 is held at column 139.
    for (const Case& c : {Case{15, "X=201    Y= 16"}, Case{10, "X=201    Y= 11"}, Case{16, "X=140    Y= 17"}}) {
        Editor e(times(c.ups, "{up}") + times(200, "{right}"));
        EXPECT_EQ(e.readout(), c.readout) << c.ups;
    }
}

TEST(SkylineEditor, CapturesTheDrawingBelowTheLimitLine) {
    // White up column 0 to row 154, then red along row 154 and back down
    // column 10 to row 180.
    const std::string keys = times(45, "{up}") + "r" + times(10, "{right}") + times(26, "{down}");
    Editor editing(keys);
    // Both ends of a step take the pen colour: the corner turned red.
    for (int y = 155; y <= 199; ++y) EXPECT_EQ(editing.screen().pixel(0, y), 3) << y;
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(editing.screen().pixel(x, 154), 2) << x;

    Editor done(keys + "{f10}");
    auto image = done.rig.state.images.slot(37);
    for (int y = 0; y < 39; ++y) EXPECT_EQ(imagePixel(image, 0, y), 3) << y;
    for (int y = 0; y < 20; ++y) EXPECT_EQ(imagePixel(image, 10, y), 2) << y;
    EXPECT_EQ(imagePixel(image, 10, 20), 2);  // under the pen: as drawn, not as blinked
    EXPECT_EQ(imagePixel(image, 10, 21), 0);
    EXPECT_EQ(imagePixel(image, 5, 0), 0);
}

TEST(SkylineEditor, F10AtOnceCapturesOnlyTheStartPoint) {
    Editor e("{f10}");
    auto image = e.rig.state.images.slot(37);
    const auto header = readImageHeader(image);
    EXPECT_EQ(header.widthPixels, 320);
    EXPECT_EQ(header.height, 40);
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 320; ++x)
            if (imagePixel(image, x, y) != 0 && !(x == 0 && y == 39)) ++lit;
    EXPECT_EQ(lit, 0);  // nothing of the limit line
    EXPECT_EQ(imagePixel(image, 0, 39), 3);
    EXPECT_EQ(countLines(e.rig.trace(), "capture 0 160 319 199 bank 37"), 1);
}

TEST(SkylineEditor, TheCapturedPictureDoesNotDependOnThePensBlink) {
    // F10 a few passes of the editor's loop apart: the pen's pixel is caught
    // in both phases of its blink, and the picture is the same each time.
    const std::string keys = times(5, "{up}") + "b" + times(3, "{right}");
    std::vector<std::uint8_t> first;
    for (const char* wait : {"", "{after 0.3}", "{after 0.305}", "{after 0.31}", "{after 0.315}"}) {
        Editor e(keys + wait + "{f10}");
        const auto image = e.rig.state.images.slot(37);
        EXPECT_EQ(imagePixel(image, 3, 34), 1) << wait;
        if (first.empty())
            first.assign(image.begin(), image.end());
        else
            EXPECT_TRUE(std::equal(first.begin(), first.end(), image.begin(), image.end())) << wait;
    }
}

}  // namespace
}  // namespace sv
