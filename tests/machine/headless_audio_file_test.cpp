// The WAV of --audio: plain PCM, its header with room to become RF64 when a
// run may pass the 4 GiB a WAV's header counts, which it does only if the
// sound passes them.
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

std::uint64_t number(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return v;
}

TEST(HeadlessAudioFile, TheHeaderIsPlainPcmAndBecomesRf64OnlyPastFourGiB) {
    struct Case {
        std::uint64_t samples;
        bool room;
        std::size_t size;  // of the header
        const char* riff;
        const char* second;  // the chunk after WAVE
        std::uint64_t riffSize, dataSize;
    };
    const std::uint64_t past = 2'200'000'000;  // 4.4 GB of sound
    for (const Case& c : {Case{48000, false, 44, "RIFF", "fmt ", 36 + 96000, 96000},
                          Case{48000, true, 80, "RIFF", "JUNK", 72 + 96000, 96000},
                          Case{past, true, 80, "RF64", "ds64", 0xffffffff, 0xffffffff}}) {
        const std::string h = wavHeader(c.samples, c.room);
        ASSERT_EQ(h.size(), c.size) << c.samples;
        EXPECT_EQ(h.substr(0, 4), c.riff);
        EXPECT_EQ(number(h, 4, 4), c.riffSize);
        EXPECT_EQ(h.substr(12, 4), c.second);
        const std::size_t fmt = c.room ? 48 : 12;
        EXPECT_EQ(h.substr(fmt, 4), "fmt ");
        EXPECT_EQ(number(h, fmt + 8, 2), 1u) << "PCM, not WAVE_FORMAT_EXTENSIBLE";
        EXPECT_EQ(h.substr(c.size - 8, 4), "data");
        EXPECT_EQ(number(h, c.size - 4, 4), c.dataSize);
    }
    // RF64's 64-bit sizes in ds64.
    const std::string h = wavHeader(past, true);
    EXPECT_EQ(number(h, 20, 8), 72 + past * 2);
    EXPECT_EQ(number(h, 28, 8), past * 2);
    EXPECT_EQ(number(h, 36, 8), past);
}

struct Wav {
    std::string magic;         // "RIFF....WAVE" for a WAV, "RF64....WAVE" for RF64
    std::uint64_t format = 0;  // the format chunk's tag, when it comes after WAVE or JUNK
    std::vector<std::int16_t> samples;
};

Wav readWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::string head = test::readAll(path).substr(0, 80);
    const std::size_t fmt = head.substr(12, 4) == "fmt " ? 12 : 48;
    Wav wav{head.substr(0, 4) + head.substr(8, 4), head.substr(fmt, 4) == "fmt " ? number(head, fmt + 8, 2) : 0,
            std::vector<std::int16_t>(static_cast<std::size_t>(info.frames))};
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
        EXPECT_EQ(wav.format, 1u) << "PCM, as every reader takes it";
        EXPECT_GT(wav.samples.size(), 4u * 48000);
    }
    EXPECT_EQ(wavs[0].samples, wavs[1].samples);
}

}  // namespace
}  // namespace sv
