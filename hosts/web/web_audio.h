// The sound through Web Audio: the program's square wave, rendered on its
// clock and queued on the page's audio context a little ahead of time.
#pragma once

#include "machine/sound.h"

#include <cstdint>
#include <vector>

namespace sv::web {

class AudioOut {
public:
    // Tells the page the program's sample rate, which its audio context runs
    // at; a key or tap that came before starts the sound now.
    AudioOut();

    // Renders the samples up to `now` (seconds on the program's clock) and
    // queues them. Until the page's audio runs (browsers start it on the first
    // key press) nothing is queued, and what the program played meanwhile is
    // not heard later.
    void feed(Sound& sound, double now);

    // The browser's timers are coarser than an audio thread's: a deeper queue.
    static constexpr int Latency = Sound::SampleRate / 12;  // 83 ms

private:
    bool running_ = false;
    std::int64_t next_ = 0;  // the first sample index not yet queued
    double base_ = 0;        // the audio context's time where the queue's count starts
    std::int64_t end_ = 0;   // samples from there to where the queued sound ends
    std::vector<std::int16_t> buffer_;
    std::vector<float> floats_;
};

}  // namespace sv::web
