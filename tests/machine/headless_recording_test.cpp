// Recording a headless run: the frames on the 60-per-second grid and the
// sound a recorder receives.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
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

}  // namespace
}  // namespace sv
