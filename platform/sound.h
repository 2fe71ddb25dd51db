// The one-voice tone generator: music strings become notes in a queue that
// plays on the program's clock; the beep; square-wave synthesis. Pure: the
// caller passes the time and pulls the samples.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// One note or rest as queued: frequency 0 is a rest.
struct Note {
    double frequency = 0;
    double sound = 0;    // seconds sounding
    double silence = 0;  // seconds silent after it
};

// What a music string carries from one string to the next.
struct MusicState {
    int tempo = 120;
    int octave = 4;
    int length = 4;
    double articulation = 7.0 / 8.0;
};

class Sound {
public:
    static constexpr int SampleRate = 48000;
    static constexpr int QueueSize = 64;

    Sound();

    // Parses one music string with the carried state; stops at the first
    // fault and returns what came before it. Never throws.
    std::vector<Note> parse(std::string_view music);
    // Room left in the queue.
    int room() const;
    // Appends notes to the queue; they start when the last queued one ends,
    // or at `now` when the queue has run dry.
    void enqueue(std::span<const Note> notes, double now);
    // Notes and rests that wait behind the one playing at `now`.
    int waiting(double now) const;
    // Drops notes that have finished by `now`.
    void advance(double now);
    void beep(double now);

    // Synthesis: the samples from sample index `from` (at SampleRate) on,
    // filling `out`. Successive calls continue the waveform.
    void render(std::int64_t from, std::span<std::int16_t> out);

    // Every note as it is queued: start time and the note, for --notes.
    std::function<void(double start, const Note&)> onNote;

    const MusicState& musicState() const { return state_; }

private:
    struct Timed {
        double start;
        Note note;
    };
    MusicState state_;
    std::deque<Timed> queue_;
    std::deque<Timed> played_;  // finished but maybe not yet rendered
    double beepStart_ = -1;
    double phase_ = 0;
};

}  // namespace sv
