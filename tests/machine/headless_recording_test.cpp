// Recording a headless run: the frames on the 60-per-second grid and the
// sound a recorder receives, and the --show script that runs one display.
#include "hosts/headless/show_script.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace sv {
namespace {

using test::Rig;

struct Recorder : RunRecorder {
    std::set<std::int64_t> keep;  // frames whose picture to keep
    std::map<std::int64_t, RgbImage> kept;
    std::vector<std::int64_t> indices;
    std::vector<std::int16_t> samples;
    double endSeconds = -1;
    std::string endText;

    void frame(std::int64_t index, const Screen& screen) override {
        indices.push_back(index);
        if (keep.count(index)) kept[index] = screen.render(true);
    }
    void audio(std::span<const std::int16_t> s) override { samples.insert(samples.end(), s.begin(), s.end()); }
    void end(double seconds, const Screen& screen) override {
        endSeconds = seconds;
        endText = dumpText(screen);
    }
};

std::vector<std::int16_t> readWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<std::int16_t> out(static_cast<std::size_t>(info.frames));
    sf_read_short(f, out.data(), info.frames);
    sf_close(f);
    return out;
}

TEST(HeadlessRecording, FramesAreWhatATimedShotDumpsAndTheSoundIsTheWav) {
    Recorder recorder;
    recorder.keep = {1800, 2730, 2835};  // 30 s, 45.5 s, 47.25 s
    HeadlessOptions options;
    options.recorder = &recorder;
    test::TempDir wav;
    options.audioFile = wav.file("run.wav");
    Rig rig("x{after 1}dyn{at 30}{shot a}{at 45.5}{shot b}{at 47.25}{shot c}{at 50}{esc}", options);
    auto result = test::run(rig);
    rig.backend->finish();
    ASSERT_EQ(result.end, test::RunResult::End::ScriptEnd);

    // Mid-effect instants: the frame is the shot, pixel for pixel.
    for (auto [index, name] : {std::pair{1800, "a"}, {2730, "b"}, {2835, "c"}}) {
        auto shot = readPng(rig.dir.file(std::string(name) + ".png"));
        ASSERT_TRUE(shot) << name;
        ASSERT_TRUE(recorder.kept.count(index)) << name;
        EXPECT_EQ(recorder.kept[index].pixels, shot->pixels) << "frame " << index;
    }
    // Every grid instant once, in order, up to the end of the run.
    EXPECT_DOUBLE_EQ(recorder.endSeconds, result.seconds);
    ASSERT_FALSE(recorder.indices.empty());
    EXPECT_EQ(recorder.indices.back(), static_cast<std::int64_t>(std::floor(result.seconds * 60)));
    for (std::size_t i = 0; i < recorder.indices.size(); ++i)
        ASSERT_EQ(recorder.indices[i], static_cast<std::int64_t>(i));
    EXPECT_NE(recorder.endText.find("(c) construct your own display"), std::string::npos);
    // The sound, sample for sample what --audio wrote.
    EXPECT_EQ(static_cast<std::int64_t>(recorder.samples.size()), std::llround(result.seconds * Sound::SampleRate));
    EXPECT_TRUE(recorder.samples == readWav(options.audioFile));
}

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

}  // namespace
}  // namespace sv
