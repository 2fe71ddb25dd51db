#include "hosts/web/screen_text.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace sv::web {
namespace {

TEST(ScreenText, TextScreensReadAsTheirWordsWithoutThePictures) {
    Screen screen;
    screen.textMode(40);
    screen.locate(1, 16);
    screen.print("\xDC\xDB\xDC");  // a rocket's nose: blocks only
    screen.locate(10, 5);
    screen.print("\xBA    STARVELLO     \xBA");
    screen.locate(16, 12);
    screen.print("X=  1    Y=  1");
    screen.locate(19, 20);
    screen.print("*\xF5");  // a spark and its fuse
    screen.locate(21, 13);
    screen.print("Your choice ?? caf\x82");
    ScreenText text = screenText(screen);
    EXPECT_EQ(text[0], "");
    EXPECT_EQ(text[9], "STARVELLO");
    EXPECT_EQ(text[15], "X= 1 Y= 1");
    EXPECT_EQ(text[18], "");
    EXPECT_EQ(text[20], "Your choice ?? café");
    EXPECT_EQ(text[24], "");
}

TEST(ScreenText, GraphicsScreensReadAsTheirDescriptionOrTheirText) {
    Screen screen;
    screen.graphicsMode();
    screen.locate(12, 13);
    screen.print("MUSIC ??? (y/n) ", true);
    EXPECT_EQ(screenText(screen)[11], "MUSIC ??? (y/n)");

    screen.describe("the show is running");
    ScreenText described = screenText(screen);
    EXPECT_EQ(described[0], "the show is running");
    EXPECT_EQ(described[11], "") << "the words printed before the show are not read over it";

    screen.cls();
    EXPECT_EQ(screenText(screen)[0], "") << "a cleared screen forgets its description";
}

// The program's own screens, as a screen reader gets them.
TEST(ScreenText, TheProgramsScreens) {
    struct Case {
        const char* keys;
        int row;
        const char* text;
    };
    const Case cases[] = {
        {"", 10, "STARVELLO"},
        {"", 13, "press a key to continue"},
        {"x", 21, "Your choice ??"},
        {"xd", 12, "MUSIC ??? (y/n)"},
        {"xdnn", 1, "the show is running"},
        {"xc1{enter}99{enter}4", 1, "skyline editor, X=1, Y=1"},
        {"xc1{enter}99{enter}4{right}{right}{up}", 1, "skyline editor, X=3, Y=2"},
    };
    HeadlessOptions options;
    options.maxSeconds = 30;  // the show and the skyline editor never wait: those runs end on the clock
    for (const Case& c : cases) {
        test::Rig rig(c.keys, options);
        test::run(rig);
        EXPECT_EQ(screenText(rig.machine->screen())[static_cast<std::size_t>(c.row - 1)], c.text) << c.keys;
    }
}

}  // namespace
}  // namespace sv::web
