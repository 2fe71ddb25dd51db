// The recording hook of a run: a backend that keeps a virtual clock hands
// each frame and the sound to a recorder (the video writer behind --video).
#pragma once

#include "machine/backend.h"
#include "machine/screen.h"
#include "machine/sound.h"

#include <cstdint>
#include <span>

namespace sv {

// Receives a recorded run: the screen at every instant of a 60-per-second
// grid of the virtual clock, and the sound exactly as --audio writes it.
class RunRecorder {
public:
    static constexpr int FramesPerSecond = FrameRate;
    virtual ~RunRecorder() = default;
    // Frame `index` is the screen as it stands when the clock reaches
    // index / FramesPerSecond (what a timed {shot} at that instant dumps).
    virtual void frame(std::int64_t index, const Screen& screen) = 0;
    // The next samples, mono at Sound::SampleRate, from time 0 on.
    virtual void audio(std::span<const std::int16_t> samples) = 0;
    // False when audio() ignores the samples: a run with no other use for
    // them then skips making them (the notes keep their times all the same).
    virtual bool hearsSound() const { return true; }
    // The run ended at `seconds` with `screen` on show.
    virtual void end(double seconds, const Screen& screen) = 0;
};

}  // namespace sv
