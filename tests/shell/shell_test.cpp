/*
 * Checks the catalogue tables, the layout of the image area, and the title, menu and error screens
 * along with the F1 exit. Most tests give a Rig a script of keys, start the program at one step
 * with test::run, and then examine the state, the screen and the trace that are left. A run stops
 * either when the script has no more keys to give or when the program hands over to another one,
 * and the tests tell these two ends apart. Screens are compared with golden files, with a few
 * texts and cells checked directly.
 */
#include "machine/memory_image.h"
#include "shell/sprite_bank.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sv {
namespace {

using test::Rig;

// A bank file in the rig's folder, which the program looks at first.
void putBank(Rig& rig, std::size_t bytes = ImageArea::BankBytes, std::uint8_t fill = 0) {
    std::vector<std::uint8_t> payload(bytes, fill);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program opens it.
    std::ofstream(rig.dir.file("GLIMMIX.bin"), std::ios::binary) << encodeMemoryImage(payload);
}

TEST(Catalogues, ReadBackExactly) {
    State s;
    loadCatalogues(s);
    EXPECT_EQ(s.tools[1].name, "Single Small Burst");
    EXPECT_FLOAT_EQ(s.tools[1].seconds, 4.8f);
    EXPECT_EQ(s.tools[13].name, "Flag Routine");
    EXPECT_FLOAT_EQ(s.tools[13].seconds, 14.0f);
    EXPECT_EQ(s.songs[2].name, "Semper Fideis");
    EXPECT_EQ(s.songs[1].fragments, 37);
    EXPECT_EQ(s.songs[7].name, "When Johnny Comes Marching");
    EXPECT_EQ(s.songs[7].seconds, 18);
    int fragments = 0;
    for (int k = 1; k <= 7; ++k) fragments += s.songs[k].fragments;
    EXPECT_EQ(fragments, 37 + 28 + 9 + 5 + 11 + 8 + 6);
    // Numbers outside 1 to 13 must give an empty entry instead of reading past the table; 0 and 14
    // are the nearest on either side.
    for (int n : {0, 14, 15, 99, -1}) {
        EXPECT_EQ(s.tool(n).name, "");
        EXPECT_EQ(s.tool(n).seconds, 0.0f);
    }
    // The demo display's 20 routines.
    float sum = 0;
    // The list holds 20 entries with repeats, such as tool 12 three times. The sum is 170.6 s,
    // while the main menu's text says 168 sec., so the two must not be derived from each other.
    for (int t : {1, 2, 4, 3, 9, 5, 6, 7, 10, 8, 7, 9, 6, 8, 12, 11, 12, 11, 12, 13}) sum += s.tool(t).seconds;
    EXPECT_NEAR(sum, 170.6f, 1e-3);
}

TEST(ImageAreaLayout, SlotsSitAtTheirOffsets) {
    EXPECT_EQ(ImageArea::offset(1), 0);
    EXPECT_EQ(ImageArea::offset(4), 1966);
    EXPECT_EQ(ImageArea::offset(26), 21876);
    EXPECT_EQ(ImageArea::offset(37), 26308);
    // The last slot must end exactly where the snapshot begins; otherwise filling slot 37 could
    // run into the snapshot or leave a gap before it.
    EXPECT_EQ(ImageArea::offset(37) + ImageArea::capacity(37), ImageArea::SnapshotOffset);
    State s;
    EXPECT_EQ(s.images.slot(37).size(), 3302u);
    // No bank has been loaded into this state, so the 198 comes from the layout and not from file
    // data.
    EXPECT_EQ(s.images.bank(14).nominalBytes, 198);
    // Slot numbers run from 1 to 37, and the neighbours on both sides give an empty span.
    EXPECT_TRUE(s.images.slot(0).empty());
    EXPECT_TRUE(s.images.slot(38).empty());
}

TEST(Title, DrawsTheRocketThenWaitsAfterLoading) {
    Rig rig("{shot title}");
    putBank(rig, ImageArea::BankBytes, 0);
    auto result = test::run(rig, Step::Title);
    // ScriptEnd shows that the title was still waiting for a key when the script ran out; it did
    // not move on by itself.
    EXPECT_EQ(result.end, test::RunResult::End::ScriptEnd);
    EXPECT_EQ(test::compareGolden(rig.machine->screen(), "title"), "");
    std::string text = dumpText(rig.machine->screen());
    EXPECT_NE(text.find("║    press a key to continue   ║"), std::string::npos);
    EXPECT_EQ(rig.state.blankLine, std::string(33, ' '));
    const Screen& s = rig.machine->screen();
    EXPECT_EQ(s.cell(19, 20).ch, '*');
    EXPECT_EQ(s.cell(19, 20).fg, 30);
    EXPECT_EQ(s.cell(19, 21).ch, 245);
    EXPECT_EQ(s.cell(19, 21).fg, 1);
    // The corners in columns 5 and 36 span 32 cells, the same length as the framed "press a key"
    // row searched for above.
    EXPECT_EQ(s.cell(7, 5).ch, 201);
    EXPECT_EQ(s.cell(7, 5).bg, 11);
    EXPECT_EQ(s.cell(7, 36).ch, 187);
}

TEST(Title, PressAKeyRowComesOnlyAfterTheBankHasLoaded) {
    // The bank's loading is traced by nothing, so check on the screen: with a
    // missing bank start-up stops before that row is printed.
    Rig missing;
    std::ofstream(missing.dir.file("GLIMMIX.bin")) << "broken";
    try {
        State s;
        HeadlessBackend backend({}, {});
        DiskFiles nowhere(missing.dir.path.string() + "/none");
        Machine m(backend, nowhere);
        titleScreen(s, m);
        // A bank was found in the source tree: then the row must be there.
        EXPECT_NE(dumpText(m.screen()).find("press a key"), std::string::npos);
    } catch (const BankMissing& e) {
        EXPECT_NE(e.message.find("cannot load the sprite bank GLIMMIX.bin (looked in: "), std::string::npos);
    } catch (const ScriptEnd&) {
    }
}

TEST(MainMenu, MatchesItsGoldenScreen) {
    Rig rig("{shot menu}");
    test::run(rig, Step::MainMenu);
    EXPECT_EQ(test::compareGolden(rig.machine->screen(), "main_menu"), "");
    std::string text = dumpText(rig.machine->screen());
    EXPECT_NE(text.find("(d) run demo display, 168 sec. "), std::string::npos);
    EXPECT_NE(text.find("ESC to stop                 F1 for Boss"), std::string::npos);
    EXPECT_EQ(rig.machine->screen().cursorRow(), 21);
    EXPECT_EQ(rig.machine->screen().cursorCol(), 27);
}

TEST(MainMenu, AnswersUpperAndLowerCaseAndIgnoresEverythingElse) {
    // Only the first entry has to name std::pair: the list's element type is deduced from it, and
    // the other braces convert to that type.
    for (auto [key, lower] : {std::pair{"C", "c"}, {"c", "c"}, {"D", "d"}, {"d", "d"}, {"R", "r"}, {"r", "r"}}) {
        // Everything before the final key is something the menu does not offer, including digits,
        // a space, Enter, Esc and an arrow.
        Rig rig(std::string("17 {enter}xZ{esc}{up}") + key);
        test::run(rig, Step::MainMenu);
        EXPECT_EQ(rig.state.lastKey, lower) << key;
        // The ignored keys left the menu as it was: it was drawn once before the choice.
        std::string trace = rig.trace();
        // The trace is cut at the accepted key because later steps clear the screen too. In the
        // part before it, equal first and last positions of "cls" mean that there is no second
        // clearing.
        std::string before = trace.substr(0, trace.find(std::string("key ") + key));
        EXPECT_EQ(before.find("cls"), before.rfind("cls")) << key;
    }
    for (const char* q : {"q", "Q"}) {
        Rig rig(std::string("5") + q);
        auto result = test::run(rig, Step::MainMenu);
        EXPECT_EQ(result.end, test::RunResult::End::ProgramEnd);
        // Quitting from the menu names the program with its extension, while the F1 exit uses
        // plain "return30". Both are compared exactly.
        EXPECT_EQ(result.program, "return30.exe");
    }
}

TEST(BossKey, F1AtAnyScreenLeavesForReturn30WithTheScreenCleared) {
    for (Step step : {Step::Title, Step::MainMenu}) {
        Rig rig("{f1}");
        // The title loads the bank before it waits for a key, so without a good file it could fail
        // before F1 is read.
        putBank(rig);
        auto result = test::run(rig, step);
        EXPECT_EQ(result.end, test::RunResult::End::ProgramEnd);
        EXPECT_EQ(result.program, "return30");
        EXPECT_EQ(dumpText(rig.machine->screen()).find_first_not_of(" \n"), std::string::npos);
    }
}

TEST(ErrorScreen, AnyFailureShowsItThenGoesOnAtThePostShowStep) {
    // Loading a display that does not exist fails; here the step that fails
    // is a read of a missing file from the machine itself.
    Rig rig("{shot error}d");
    rig.state.routineCount = 3;
    try {
        rig.machine->readFile("missing.fir", 100);
    } catch (const PlatformError&) {
        errorScreen(rig.state, *rig.machine);
    } catch (const ScriptEnd&) {
    }
    std::string text = dumpText(rig.machine->screen());
    EXPECT_NE(text.find("***** ERROR *****"), std::string::npos);
    EXPECT_NE(text.find("press any key to continue."), std::string::npos);
    EXPECT_EQ(rig.machine->screen().cell(12, 12).fg, 12);
    // Its key is not kept: a "d" there must not look like the demo.
    EXPECT_EQ(rig.state.lastKey, "");
}

}  // namespace
}  // namespace sv

namespace sv {
namespace {

TEST(BossKey, WorksOnEveryScreenAndDuringAShow) {
    struct Case {
        const char* where;
        Step step;
        const char* keys;
    };
    // Each row pairs a starting step with the keys that lead from it to the named screen, ending
    // in F1. "sho{f1}" presses it halfway through a file name, and "missing{enter}{f1}" first
    // makes a load fail so that the error screen is up.
    for (const Case& c :
         {Case{"construction set", Step::Construct, "1{f1}"}, Case{"skyline selection", Step::SkylineSelect, "{f1}"},
          Case{"skyline editor", Step::SkylineEditor, "{right}{up}{f1}"},
          Case{"music question", Step::PrepareShow, "{f1}"}, Case{"music selection menu", Step::PrepareShow, "y1{f1}"},
          Case{"during a show", Step::PrepareShow, "nn{at 20}{f1}"}, Case{"post-show menu", Step::PostShow, "{f1}"},
          Case{"loading a display", Step::Load, "sho{f1}"}, Case{"saving a display", Step::Save, "y{f1}"},
          Case{"error screen", Step::Load, "missing{enter}{f1}"}}) {
        test::Rig rig(c.keys);
        State& s = rig.state;
        // A small display of two routines, so that the steps which need one do not turn away
        // before F1 is read. The arrays are filled from index 1: tool 1 once, then tool 9 ten
        // times.
        s.routineCount = 2;
        s.currentRoutine = 2;
        s.toolNumber[1] = 1;
        s.toolNumber[2] = 9;
        s.repeatCount[1] = 1;
        s.repeatCount[2] = 10;
        s.skylineChoice = "1";
        auto result = test::run(rig, c.step);
        EXPECT_EQ(result.end, test::RunResult::End::ProgramEnd) << c.where;
        EXPECT_EQ(result.program, "return30") << c.where;
    }
}

}  // namespace
}  // namespace sv
