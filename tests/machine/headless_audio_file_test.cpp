// The WAV of --audio: a run that may pass the 4 GiB a WAV's header counts is
// written as RF64, which stays a plain WAV for as long as it is short.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

namespace sv {
namespace {

TEST(HeadlessAudioFile, RunsThatMayPassFourGiBAreWrittenAsRf64) {
    // 4 GiB of 16-bit mono at 48 kHz is 44,739.2 s.
    struct Case {
        double seconds;
        bool rf64;
    };
    for (const Case& c : {Case{3600, false}, Case{44700, false}, Case{44740, true}, Case{1e7, true}})
        EXPECT_EQ(wavMayPassFourGiB(c.seconds), c.rf64) << c.seconds;
}

struct Wav {
    std::string magic;  // "RIFF....WAVE" for a WAV, "RF64....WAVE" for RF64
    std::vector<std::int16_t> samples;
};

Wav readWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::string head = test::readAll(path).substr(0, 12);
    Wav wav{head.substr(0, 4) + head.substr(8, 4), std::vector<std::int16_t>(static_cast<std::size_t>(info.frames))};
    sf_read_short(f, wav.samples.data(), info.frames);
    sf_close(f);
    return wav;
}

TEST(HeadlessAudioFile, ARunThatCouldBeLongButIsShortGivesTheSameSoundInAPlainWav) {
    std::vector<Wav> wavs;
    for (double limit : {100.0, 50000.0}) {
        HeadlessOptions options;
        test::TempDir dir;
        options.audioFile = dir.file("run.wav");
        options.maxSeconds = limit;
        test::Rig rig("x{after 1}dyn{at 4}{esc}", options);
        test::run(rig);
        rig.backend->finish();
        wavs.push_back(readWav(options.audioFile));
    }
    for (const Wav& wav : wavs) {
        EXPECT_EQ(wav.magic, "RIFFWAVE");
        EXPECT_GT(wav.samples.size(), 4u * 48000);
    }
    EXPECT_EQ(wavs[0].samples, wavs[1].samples);
}

}  // namespace
}  // namespace sv
