#include "hosts/web/web_audio.h"

#include "machine/audio_feed.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace {

// The audio context's clock in seconds, or -1 while it does not run.
EM_JS(double, sv_web_audio_time, (), {
    var audio = Module['starvello'].audio;
    return audio && audio.context.state == 'running' ? audio.context.currentTime : -1;
});

EM_JS(void, sv_web_audio_rate, (int rate), {
    var program = Module['starvello'];
    program.sampleRate = rate;
    if (program.audioWanted) program.startAudio();
});

// Plays `count` samples (-1 to 1, at that rate) at the context's time `when`.
EM_JS(void, sv_web_audio_play, (const float* samples, int count, double when),
      { Module['starvello'].play(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), when); });

}  // namespace

namespace sv::web {

AudioOut::AudioOut() { sv_web_audio_rate(Sound::SampleRate); }

void AudioOut::feed(Sound& sound, double now) {
    constexpr double Rate = Sound::SampleRate;
    auto clock = static_cast<std::int64_t>(std::llround(now * Rate));
    double contextTime = sv_web_audio_time();
    if (contextTime < 0) {
        running_ = false;
        next_ = clock;
        return;
    }
    // The queue is counted in whole samples from `base_`, so the pieces lie
    // back to back without a gap or an overlap.
    auto playing = static_cast<std::int64_t>(std::floor((contextTime - base_) * Rate));
    if (!running_ || playing >= end_) {  // starting, or ran dry: carry on from the present
        if (!running_) next_ = clock;
        running_ = true;
        base_ = contextTime;
        playing = end_ = 0;
    }
    AudioPlan plan = planAudio(next_, end_ - playing, clock, Latency);
    end_ += plan.silence;
    if (plan.count > 0) {
        buffer_.resize(static_cast<std::size_t>(plan.count));
        sound.render(plan.from, buffer_);
        // Web Audio's samples are floats: converted here, where it is quick.
        floats_.resize(buffer_.size());
        std::transform(buffer_.begin(), buffer_.end(), floats_.begin(),
                       [](std::int16_t s) { return static_cast<float>(s) / 32768; });
        sv_web_audio_play(floats_.data(), static_cast<int>(plan.count), base_ + static_cast<double>(end_) / Rate);
        end_ += plan.count;
    }
    next_ = plan.from + plan.count;
}

}  // namespace sv::web
