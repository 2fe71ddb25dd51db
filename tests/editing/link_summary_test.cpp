// A display opened from a link: its summary until a key, then its show with
// its songs, once, and the post-show menu as for a loaded display; nothing
// stored. And which display a Share control offers.
#include "editing/display_file_format.h"
#include "editing/display_link.h"
#include "tests/editing/editing_helpers.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sv {
namespace {

// Each test reads a stored display from the links fixture folder and puts it into a rig's state
// and machine with openSharedDisplay. All but the last then run Step::LinkSummary under a key
// script. The order matters: the step works on what openSharedDisplay has placed, so opening comes
// before the run. Afterwards the tests compare the answers left in the state, the text shots or
// the screen with the display that went in. The last test runs no step; it alters single fields of
// the state and asks currentDisplay each time.
SavedDisplay fixture(const std::string& name) {
    DiskFiles files(test::testFile("fixtures/links"));
    auto saved = readDisplay(files, name);
    EXPECT_TRUE(saved) << name;
    return saved.value_or(SavedDisplay{});
}

// Rows count from 1, so the loop includes Screen::Rows itself. The newline after each row keeps a
// search from matching across two rows.
std::string screenText(const Machine& machine) {
    std::string text;
    for (int row = 1; row <= Screen::Rows; ++row) text += test::rowText(machine.screen(), row) + "\n";
    return text;
}

TEST(LinkSummary, ShowsTheDisplayThenAnyKeyPlaysItOnceWithItsSongs) {
    // The key is typed at the summary; music is not typed but is the value expected in
    // state.musicAnswer afterwards.
    const struct {
        std::string fixture, key, music;
    } cases[] = {
        {"drawn_skyline_v1", " ", "y"},   // two songs, a drawn skyline
        {"fifty_routines_v1", "d", "y"},  // "d" here is not the demo
        {"odd_values_v1", "x", "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const SavedDisplay shared = fixture(c.fixture);
        // The first shot catches the summary before the key dismisses it. The script runs out at
        // the post-show menu, so the run ends with ScriptEnd and that menu is still on the live
        // screen.
        test::Rig rig("{shot summary}" + c.key + "{shot menu}");
        openSharedDisplay(shared, rig.state, *rig.machine);
        auto result = test::run(rig, Step::LinkSummary);
        ASSERT_EQ(result.end, test::RunResult::End::ScriptEnd);
        const std::string summary = test::readAll(rig.dir.file("summary.txt"));
        EXPECT_NE(summary.find("A display shared by link"), std::string::npos);
        // The text stops at "routine", so it matches for one routine as well as for several.
        EXPECT_NE(summary.find(std::to_string(shared.display.routines.size()) + " routine"), std::string::npos);
        EXPECT_NE(summary.find("tap or press a key to play"), std::string::npos);
        // The show ran once with the display's songs, and its menu offers it again.
        EXPECT_EQ(rig.state.musicAnswer, c.music);
        EXPECT_EQ(rig.state.continuousAnswer, "n");
        EXPECT_FALSE(rig.state.demoChosen());
        EXPECT_NE(screenText(*rig.machine).find("(a) see this display again"), std::string::npos);
        // Rebuilding the display from the state after the show proves that playing it changed none
        // of its routines, skyline or songs.
        EXPECT_EQ(displayFromState(rig.state), shared.display);
        // Nothing was stored: the folder holds the shots alone.
        for (const auto& entry : std::filesystem::directory_iterator(rig.dir.path))
            EXPECT_NE(entry.path().extension(), ".fir") << entry.path();
    }
}

TEST(LinkSummary, FiftyRoutinesFillThreeColumnsAsTheGoldenPictureShows) {
    // With no keys the script ends while the summary still waits, so the picture compared is the
    // summary itself.
    test::Rig rig;
    openSharedDisplay(fixture("fifty_routines_v1"), rig.state, *rig.machine);
    ASSERT_EQ(test::run(rig, Step::LinkSummary).end, test::RunResult::End::ScriptEnd);
    EXPECT_EQ(test::compareGolden(rig.machine->screen(), "link_summary"), "");
}

TEST(LinkSummary, ADisplayWithoutSongsPlaysWithoutMusicAndWithoutTheMenuOfSongs) {
    SavedDisplay quiet = fixture("fifty_routines_v1");
    // Only this copy loses its songs; the routines stay, so the missing songs alone turn the music
    // answer from "y" to "n".
    quiet.display.songs.clear();
    test::Rig rig(" {shot menu}");
    openSharedDisplay(quiet, rig.state, *rig.machine);
    ASSERT_EQ(test::run(rig, Step::LinkSummary).end, test::RunResult::End::ScriptEnd);
    EXPECT_EQ(rig.state.musicAnswer, "n");
    EXPECT_EQ(test::readAll(rig.dir.file("menu.txt")).find("Stars & Stripes"), std::string::npos);
}

TEST(LinkSummary, TheLoopWordPlaysTheShowAgainAndAgain) {
    // The word stands between the "#" and a comma, ahead of the display's own text, and
    // readDisplayLink has to find the display behind it.
    const std::string link = "http://127.0.0.1:8000/#loop," + displayLink(fixture("fifty_routines_v1"));
    ASSERT_TRUE(readDisplayLink(link));
    EXPECT_TRUE(linkHasWord(link, LoopWord));
    EXPECT_FALSE(linkHasWord("#" + displayLink(fixture("fifty_routines_v1")), LoopWord));
    // "loops" begins with "loop" but is a different word: the whole word must match, not its
    // beginning.
    EXPECT_FALSE(linkHasWord("#loops,1.AAAA", LoopWord));
    test::Rig rig(" ");
    // The last argument asks for the continuous show. The first test leaves it out and gets "n"
    // for the same answer.
    openSharedDisplay(*readDisplayLink(link), rig.state, *rig.machine, linkHasWord(link, LoopWord));
    test::run(rig, Step::LinkSummary);
    EXPECT_EQ(rig.state.continuousAnswer, "y");
}

TEST(LinkSummary, TheShareControlOffersTheDisplayOnceItIsCurrent) {
    test::Rig rig;
    loadCatalogues(rig.state);
    EXPECT_FALSE(currentDisplay(rig.state)) << "no display at start";
    const SavedDisplay drawn = fixture("drawn_skyline_v1");
    openSharedDisplay(drawn, rig.state, *rig.machine);
    auto current = currentDisplay(rig.state);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->display, drawn.display);
    EXPECT_EQ(current->sky, drawn.sky);
    EXPECT_EQ(displayLink(*current), displayLink(drawn));
    // From here each refusal is tried alone: the field changed before is put back first, so just
    // one condition can be the cause.
    rig.state.lastKey = "d";
    EXPECT_FALSE(currentDisplay(rig.state)) << "the demo";
    rig.state.lastKey.clear();
    // One more than routineCount is the smallest value that goes past the display's routines.
    rig.state.currentRoutine = static_cast<std::int16_t>(rig.state.routineCount + 1);
    EXPECT_FALSE(currentDisplay(rig.state)) << "more routines typed than the display had";
    rig.state.currentRoutine = 1;
    rig.state.skylineChoice.clear();
    EXPECT_FALSE(currentDisplay(rig.state)) << "a construction under way";
}

}  // namespace
}  // namespace sv
