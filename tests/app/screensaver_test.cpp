// The screensaver: window ids as hosts hand them over, where it draws, which
// shows it plays, and its rounds on the virtual clock.
#include "app/screensaver.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sv {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Screensaver, WindowIdsAreDecimalOrHexadecimalAfter0x) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> id;
    };
    const Case cases[] = {
        {"2097153", 2097153},        {"0x1e00007", 0x1e00007},     {"0X1E", 0x1e},         {"010", 10},  // never octal
        {"4294967295", 0xffffffffu}, {"4294967296", std::nullopt},  // more than an X11 id holds
        {"0", std::nullopt},         {"0x", std::nullopt},         {"", std::nullopt},     {"12a", std::nullopt},
        {"-5", std::nullopt},        {" 5", std::nullopt},         {"0x-1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseWindowId(c.text), c.id) << '"' << c.text << '"';
}

TEST(Screensaver, DrawsIntoTheWindowNamedElseTheRootElseItsOwn) {
    Options o;
    o.screensaver = true;
    WindowOptions own = screensaverWindow(o, nullptr);
    EXPECT_TRUE(own.screensaver);
    EXPECT_EQ(own.intoWindow, 0u);
    EXPECT_FALSE(own.intoRoot);
    EXPECT_TRUE(own.mute);  // silent unless --sound
    o.saver.root = true;
    EXPECT_TRUE(screensaverWindow(o, "").intoRoot);
    WindowOptions hosted = screensaverWindow(o, "0x400001");
    EXPECT_EQ(hosted.intoWindow, 0x400001u);  // the host's window, over -root
    EXPECT_FALSE(hosted.intoRoot);
    o.saver.windowId = 77;
    o.saver.sound = true;
    WindowOptions named = screensaverWindow(o, "0x400001");
    EXPECT_EQ(named.intoWindow, 77u);  // -window-id, over the host's
    EXPECT_FALSE(named.mute);
    EXPECT_EXIT(screensaverWindow(Options{}, "window"), testing::ExitedWithCode(1),
                "XSCREENSAVER_WINDOW=window is not a window id");
}

TEST(Screensaver, ShowsAreTheDemoTheDisplaysNamedOrAFoldersDisplays) {
    test::TempDir dir;
    fs::create_directories(dir.path / "shows" / "old.fir");  // a folder, not a display
    write(dir.path / "shows" / "b.fir", "");
    write(dir.path / "shows" / "A.FIR", "");
    write(dir.path / "shows" / "notes.txt", "");
    fs::create_directories(dir.path / "empty");
    const std::string shows = dir.file("shows"), empty = dir.file("empty");

    std::vector<std::string> faults;
    EXPECT_EQ(saverShows({}, faults), (std::vector<SaverShow>{{}}));
    EXPECT_EQ(saverShows({shows}, faults), (std::vector<SaverShow>{{shows, "A"}, {shows, "b"}}));
    EXPECT_EQ(saverShows({"tiny", "demo", "x/y.fir", "/top"}, faults),
              (std::vector<SaverShow>{{".", "tiny"}, {}, {"x", "y"}, {"/", "top"}}));
    EXPECT_TRUE(faults.empty());
    // A folder with no display leaves nothing but the demo, and says so.
    EXPECT_EQ(saverShows({empty}, faults), (std::vector<SaverShow>{{}}));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "the folder " + empty + ": no displays there");
}

// Runs the saver on the rig until its script ends (at a held scene, once
// the script is used up); what it said on its log.
std::string runSaver(test::Rig& rig, const SaverOptions& saver) {
    std::ostringstream log;
    EXPECT_THROW(runScreensaver(rig.state, *rig.machine, saver, log), ScriptEnd);
    return log.str();
}

TEST(Screensaver, PlaysTheShowsInTurnSkippingADisplayThatDoesNotLoad) {
    // The first scene is held by 5 s, the second show's after that.
    test::Rig rig("{at 5}{shot between}");
    write(rig.dir.path / "a.fir", " 1 1 0 \r\n 1  1 \r\n");
    write(rig.dir.path / "broken.fir", "not a display\r\n");
    write(rig.dir.path / "c.fir", " 1 3 0 \r\n 2  1 \r\n");
    SaverOptions saver;
    saver.displays = {rig.dir.file(".")};
    std::string log = runSaver(rig, saver);
    EXPECT_EQ(log.rfind("starvello: skipping the display " + rig.dir.file(".") + "/broken: ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(rig.state.skylineChoice, "3");  // c's scene, after a's show
    EXPECT_EQ(rig.state.toolNumber[1], 2);
    EXPECT_EQ(rig.state.musicAnswer, "n");
    EXPECT_TRUE(fs::exists(rig.dir.path / "between.png"));
}

TEST(Screensaver, ARoundWithNothingToPlayPlaysTheDemo) {
    test::Rig rig;
    write(rig.dir.path / "broken.fir", "not a display\r\n");
    SaverOptions saver;
    saver.displays = {rig.dir.file("broken"), rig.dir.file("missing")};
    saver.sound = true;
    std::string log = runSaver(rig, saver);
    EXPECT_NE(log.find("skipping the display " + rig.dir.file("missing") + ": no such display"), std::string::npos)
        << log;
    EXPECT_TRUE(rig.state.demoChosen());
    EXPECT_EQ(rig.state.routineCount, 20);
    EXPECT_EQ(rig.state.musicAnswer, "y");
    EXPECT_EQ(rig.state.chosenSongs, 2);  // the demo's own marches
    // The scene is up, with no question on it.
    EXPECT_EQ(dumpText(rig.machine->screen()).find("???"), std::string::npos);
}

}  // namespace
}  // namespace sv
