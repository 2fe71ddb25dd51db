// The --show script: one display run from the title to its menu, typed with
// a person's pauses, and the user's own script after it.
#include "app/show_script.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace sv {
namespace {

using test::Rig;

// The trace time of the first line that ends with `what`, or -1.
double traceTime(const std::string& trace, const std::string& what) {
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with(what)) return std::stod(line);
    return -1;
}

void copyExample(Rig& rig) {
    namespace fs = std::filesystem;
    fs::copy_file(test::testFile("fixtures/display_example.fir"), rig.dir.path / "example.fir");
    fs::copy_file(test::testFile("fixtures/user_skyline.sky"), rig.dir.path / "example.sky");
}

TEST(ShowScript, RunsADisplayFromTheTitleToItsMenuShowingEveryScreen) {
    Rig rig(showScript("example", true));
    copyExample(rig);
    auto result = test::run(rig);
    ASSERT_EQ(result.end, test::RunResult::End::ScriptEnd);
    EXPECT_NE(dumpText(rig.machine->screen()).find("(c) construct a new display"), std::string::npos);
    EXPECT_EQ(rig.state.musicAnswer, "y");
    EXPECT_EQ(rig.state.continuousAnswer, "n");
    EXPECT_EQ(rig.state.routineCount, 3);
    // Someone at the keyboard: the title stays two seconds, the main menu
    // one and a half, the name is typed a letter at a time.
    const std::string trace = rig.trace();
    double space = traceTime(trace, "key {space}"), r = traceTime(trace, "key r");
    EXPECT_NEAR(space, 2.0, 0.02);
    EXPECT_NEAR(r - space, 1.5, 0.02);
    EXPECT_NEAR(traceTime(trace, "key x") - traceTime(trace, "key e"), 0.12, 0.02);
    EXPECT_GT(traceTime(trace, "key n"), traceTime(trace, "key y") + 0.9);
}

TEST(ShowScript, TheDemoEndsAtTheMainMenuAndADisplayWithoutSongsHasNoMusic) {
    Rig demo(showScript("demo", true));
    auto result = test::run(demo);
    ASSERT_EQ(result.end, test::RunResult::End::ScriptEnd);
    EXPECT_NE(dumpText(demo.machine->screen()).find("(c) construct your own display"), std::string::npos);
    EXPECT_GT(result.seconds, 170.6);
    EXPECT_EQ(demo.state.musicAnswer, "y");

    Rig quiet(showScript("example", false));
    copyExample(quiet);
    EXPECT_EQ(test::run(quiet).end, test::RunResult::End::ScriptEnd);
    EXPECT_EQ(quiet.state.musicAnswer, "n");
}

TEST(ShowScript, TheUsersKeysWaitForTheMenuAndTimedShotsComeDuringTheShow) {
    // {shot} and {after 2}: at the menu; {at 20}: mid-show.
    auto script = showScript("example", true);
    appendAfterShow(script, parseKeyScript("{at 20}{shot mid}{shot menu}{after 2}q"));
    Rig rig(std::move(script));
    copyExample(rig);
    auto result = test::run(rig);
    ASSERT_EQ(result.end, test::RunResult::End::ProgramEnd);
    EXPECT_EQ(result.program, "return30");
    auto mid = readPng(rig.dir.file("mid.png"));
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->height, 200);  // the graphics screen
    EXPECT_NE(test::readAll(rig.dir.file("menu.txt")).find("(c) construct a new display"), std::string::npos);
    // q came two seconds after the menu began to wait (its screen was drawn
    // at the instant the show ended).
    double menu = -1, q = -1;
    std::istringstream lines(rig.trace());
    for (std::string line; q < 0 && std::getline(lines, line);) {
        if (line.ends_with("mode text40")) menu = std::stod(line);
        if (line.ends_with("key q")) q = std::stod(line);
    }
    EXPECT_NEAR(q - menu, 2.0, 0.02);
}

// A recorder that wants no sound (the show's planner, a worker that
// encodes pictures only) gets none, and nothing is made for it; the notes
// keep the times they have in a run that is heard, and so do the frames.
TEST(ShowScript, ARunNobodyHearsMakesNoSamplesAndKeepsItsNotesAndFrames) {
    struct Recorder : RunRecorder {
        bool hears = true;
        std::vector<std::int64_t> indices;
        std::size_t samples = 0;
        double endSeconds = -1;
        void frame(std::int64_t index, const Screen&) override { indices.push_back(index); }
        void audio(std::span<const std::int16_t> s) override { samples += s.size(); }
        bool hearsSound() const override { return hears; }
        void end(double seconds, const Screen&) override { endSeconds = seconds; }
    };
    Recorder heard, deaf;
    deaf.hears = false;
    std::string notes[2];
    for (int i = 0; i < 2; ++i) {
        HeadlessOptions options;
        options.recorder = i == 0 ? &heard : &deaf;
        test::TempDir dir;
        options.notesFile = dir.file("notes.txt");
        Rig rig(showScript("demo", true), options);
        ASSERT_EQ(test::run(rig).end, test::RunResult::End::ScriptEnd);
        rig.backend->finish();
        notes[i] = test::readAll(options.notesFile);
    }
    EXPECT_GT(heard.samples, 0u);
    EXPECT_EQ(deaf.samples, 0u);
    EXPECT_GT(notes[0].size(), 1000u);
    EXPECT_EQ(notes[0], notes[1]);
    EXPECT_EQ(heard.indices, deaf.indices);
    EXPECT_DOUBLE_EQ(heard.endSeconds, deaf.endSeconds);
}

}  // namespace
}  // namespace sv
