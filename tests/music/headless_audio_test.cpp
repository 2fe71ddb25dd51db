#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace sv::test {
namespace {

std::vector<short> readWav(const std::string& path, int& rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> s(static_cast<std::size_t>(info.frames));
    sf_read_short(f, s.data(), info.frames);
    sf_close(f);
    rate = info.samplerate;
    return s;
}

TEST(HeadlessAudio, TheWavHoldsTheNotesOnTheVirtualClock) {
    TempDir out;
    HeadlessOptions options;
    options.audioFile = out.file("music.wav");
    {
        Rig rig("", options);
        const double t0 = rig.machine->now();
        rig.machine->playMusic("T120L4O2AP4");  // 0.4375 s of A, silence to 1 s
        while (rig.machine->now() < t0 + 1.5) rig.machine->waitPass();
        rig.backend->finish();
        int rate = 0;
        const auto s = readWav(options.audioFile, rate);
        ASSERT_EQ(rate, Sound::SampleRate);
        const auto at = [&](double t) { return static_cast<std::size_t>(t * rate); };
        ASSERT_GT(s.size(), at(t0 + 1.2));
        int crossings = 0, sign = 0, loudest = 0;
        for (std::size_t i = at(t0 + 0.05); i < at(t0 + 0.35); ++i) {
            const int now = (s[i] > 0) - (s[i] < 0);
            if (now && sign && now != sign) ++crossings;
            if (now) sign = now;
            loudest = std::max(loudest, std::abs(static_cast<int>(s[i])));
        }
        EXPECT_NEAR(crossings, 2 * 440 * 0.3, 4);
        EXPECT_GT(loudest, 4000);
        for (std::size_t i = at(t0 + 0.44); i < at(t0 + 1.2); ++i) ASSERT_EQ(s[i], 0) << i;
    }
}

}  // namespace
}  // namespace sv::test
