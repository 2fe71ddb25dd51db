// The audio device: 48 kHz mono 16-bit, fed from the program's thread with
// SDL's queue. There is no callback thread, so the Sound, which has no lock,
// is only ever used from the program's thread (the window's own thread gets
// copies of the screen, never the Sound).
#pragma once

#include "machine/sound.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sv::window {

class AudioOut {
public:
    // Opens the default device; without one the program plays silently and
    // one warning goes to stderr. `mute` opens nothing and says nothing.
    explicit AudioOut(bool mute);
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    bool open() const { return device_ != 0; }
    // Renders the samples up to `now` (seconds on the program's clock).
    void feed(Sound& sound, double now);

    static constexpr int Latency = Sound::SampleRate / 40;  // 25 ms

private:
    SDL_AudioDeviceID device_ = 0;
    std::int64_t next_ = 0;
    std::vector<std::int16_t> buffer_;
};

}  // namespace sv::window
