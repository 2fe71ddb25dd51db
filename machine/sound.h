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

// One note or rest as queued: frequency 0 is a rest (it has no sounding part).
struct Note {
    double frequency = 0;
    double sound = 0;    // seconds sounding
    double silence = 0;  // seconds silent after it
    double length() const { return sound + silence; }
};

// What a music string carries from one string to the next.
struct MusicState {
    int tempo = 120;                  // quarter notes per minute
    int octave = 4;                   // 0-6; octave 2 starts at middle C
    int length = 4;                   // default note length 1/n
    double articulation = 7.0 / 8.0;  // share of a note that sounds
};

// Equal temperament: note 0 is C of octave 0, A of octave 2 (note 33) is 440 Hz.
double noteFrequency(int note);

// Parses one music string, starting from `state` and leaving in it what the
// string set. Stops at the first fault (unknown command, number out of range,
// note outside octaves 0-6) and returns the notes before it. Never throws.
std::vector<Note> parseMusic(std::string_view music, MusicState& state);

// The note queue and the synthesis. Times are seconds on the program clock;
// sample index i is the instant i / SampleRate on that clock. Not locked: one
// thread uses it, the program's, which also renders the samples the audio
// device plays (the window queues them; no audio callback thread exists).
class Sound {
public:
    static constexpr int SampleRate = 48000;
    static constexpr int QueueSize = 64;
    static constexpr double Ramp = 0.0025;     // fade in and out of every sounding part
    static constexpr double Amplitude = 0.22;  // of full scale
    static constexpr double BeepFrequency = 800;
    static constexpr double BeepLength = 0.2;

    Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Parses one music string with the carried state (see parseMusic).
    std::vector<Note> parse(std::string_view music);
    // Room left in the queue: QueueSize less the notes not finished at the
    // time of the last advance().
    int room() const;
    // Appends notes to the queue; they start when the last queued one ends,
    // or at `now` when the queue has run dry (later, if samples up to a later
    // instant have already been rendered).
    void enqueue(std::span<const Note> notes, double now);
    // Notes and rests that wait behind the one playing at `now`.
    int waiting(double now) const;
    // Forgets notes that have finished by `now` (and have been rendered, or
    // lie more than a second in the past).
    void advance(double now);
    // A short tone at `now`; a beep while one sounds starts it again.
    void beep(double now);

    // Synthesis: the samples from sample index `from` on, filling `out`.
    // Successive calls continue the waveform without a break in phase.
    void render(std::int64_t from, std::span<std::int16_t> out);
    // The samples up to index `to` count as rendered without being made:
    // for a run nobody hears, so that its notes start and end as they
    // would if it were heard.
    void skipTo(std::int64_t to);

    // Every note as it is queued: start time and the note, for --notes.
    std::function<void(double start, const Note&)> onNote;

    // When the last queued note ends (0 when nothing was ever queued).
    double queueEnd() const;
    // Beeps asked for so far.
    int beeps() const;
    // When everything queued so far, the notes and the beep, has sounded.
    double silentFrom() const;

private:
    struct Timed {
        double start;
        Note note;
        double end() const { return start + note.length(); }
    };
    double sample(double t, double& phase, double frequency, double start, double sound) const;

    MusicState state_;
    std::deque<Timed> queue_;  // in start order, back to back
    double now_ = 0;           // time of the last advance()
    double renderedTo_ = 0;    // seconds rendered so far
    double beepStart_ = -1;
    int beeps_ = 0;
    double phase_ = 0;  // music voice, in cycles (0-1)
    double beepPhase_ = 0;
};

}  // namespace sv
