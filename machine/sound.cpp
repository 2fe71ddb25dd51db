#include "machine/sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace sv {

double noteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 33) / 12.0); }

namespace {

// A cursor over a music string: blanks are skipped everywhere, letters are
// read in upper case.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipBlanks();
        return pos_ >= text_.size();
    }
    char peek() {
        skipBlanks();
        return pos_ < text_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_]))) : '\0';
    }
    char take() {
        char c = peek();
        if (pos_ < text_.size()) ++pos_;
        return c;
    }
    // A decimal number, or -1 when none follows. Large numbers saturate, so
    // they fail the caller's range check instead of overflowing.
    long number() {
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return -1;
        long value = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = std::min(value * 10 + (text_[pos_] - '0'), 1'000'000L);
            ++pos_;
        }
        return value;
    }
    // The dots after a note or rest: each lengthens it by half. More than
    // MaxDots is a fault (0): a run of dots would otherwise grow a note
    // without bound, past any clock.
    static constexpr int MaxDots = 3;
    double dots() {
        double factor = 1;
        for (int n = 0; peek() == '.'; ++n) {
            if (n == MaxDots) return 0;
            take();
            factor *= 1.5;
        }
        return factor;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

double lengthSeconds(int length, int tempo) { return (4.0 / length) * (60.0 / tempo); }

bool inRange(long v, long lo, long hi) { return v >= lo && v <= hi; }

// One music string being parsed: one member per command, each reading its
// arguments and returning false at a fault, which ends the string.
class MusicParser {
public:
    MusicParser(std::string_view music, MusicState& state) : in_(music), state_(state) {}

    std::vector<Note> run() {
        while (!in_.atEnd())
            if (!command(in_.take())) break;
        return std::move(notes_);
    }

private:
    bool command(char c) {
        switch (c) {
        case 'M': return mode();
        case 'T': return setting(state_.tempo, 32, 255);
        case 'O': return setting(state_.octave, 0, 6);
        case '>': return octaveStep(+1);
        case '<': return octaveStep(-1);
        case 'L': return setting(state_.length, 1, 64);
        case 'P': return pause();
        case 'N': return numberedNote();
        case ';': return true;
        default: return c >= 'A' && c <= 'G' && letterNote(c);
        }
    }

    // MN normal, MS staccato, ML legato; MB and MF are accepted, as
    // everything plays in the background.
    bool mode() {
        const char m = in_.take();
        if (m == 'N')
            state_.articulation = 7.0 / 8.0;
        else if (m == 'S')
            state_.articulation = 3.0 / 4.0;
        else if (m == 'L')
            state_.articulation = 1.0;
        else if (m != 'B' && m != 'F')
            return false;
        return true;
    }

    // T (tempo), O (octave) and L (default length): a number from lo to hi
    // that becomes the setting.
    bool setting(int& value, long lo, long hi) {
        const long n = in_.number();
        if (!inRange(n, lo, hi)) return false;
        value = static_cast<int>(n);
        return true;
    }

    // > and <: one octave up or down, held within 0-6.
    bool octaveStep(int step) {
        state_.octave = std::clamp(state_.octave + step, 0, 6);
        return true;
    }

    bool pause() {
        const long l = in_.number();
        if (!inRange(l, 1, 64)) return false;
        return add(-1, static_cast<int>(l), in_.dots());
    }

    // N0-N84: note n - 1 of the whole range at the default length; N0 rests.
    bool numberedNote() {
        const long n = in_.number();
        if (!inRange(n, 0, 84)) return false;
        return add(static_cast<int>(n) - 1, state_.length, in_.dots());
    }

    // A-G in the current octave, with an optional sharp (+ or #) or flat (-)
    // and an optional length of its own.
    bool letterNote(char letter) {
        static constexpr int Semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
        int note = state_.octave * 12 + Semitone[letter - 'A'];
        const char accidental = in_.peek();
        if (accidental == '+' || accidental == '#') {
            in_.take();
            ++note;
        } else if (accidental == '-') {
            in_.take();
            --note;
        }
        if (!inRange(note, 0, 83)) return false;
        int length = state_.length;
        if (std::isdigit(static_cast<unsigned char>(in_.peek()))) {
            const long l = in_.number();
            if (!inRange(l, 1, 64)) return false;
            length = static_cast<int>(l);
        }
        return add(note, length, in_.dots());
    }

    // Queues note `note` (a rest when negative) of length 1/`length`,
    // lengthened by `dots`; a fault when the dots were (0).
    bool add(int note, int length, double dots) {
        if (dots <= 0) return false;
        const double seconds = lengthSeconds(length, state_.tempo) * dots;
        if (note < 0) {
            notes_.push_back({0, 0, seconds});
            return true;
        }
        const double sound = seconds * state_.articulation;
        notes_.push_back({noteFrequency(note), sound, seconds - sound});
        return true;
    }

    Reader in_;
    MusicState& state_;
    std::vector<Note> notes_;
};

}  // namespace

std::vector<Note> parseMusic(std::string_view music, MusicState& state) { return MusicParser(music, state).run(); }

std::vector<Note> Sound::parse(std::string_view music) { return parseMusic(music, state_); }

int Sound::room() const {
    int busy = 0;
    for (const Timed& t : queue_) busy += t.end() > now_ ? 1 : 0;
    return QueueSize - busy;
}

void Sound::enqueue(std::span<const Note> notes, double now) {
    const double last = queue_.empty() ? -std::numeric_limits<double>::infinity() : queue_.back().end();
    double start = last >= now ? last : std::max(now, renderedTo_);
    for (const Note& note : notes) {
        queue_.push_back({start, note});
        if (onNote) onNote(start, note);
        start += note.length();
    }
}

int Sound::waiting(double now) const {
    int n = 0;
    for (const Timed& t : queue_) n += t.start > now ? 1 : 0;
    return n;
}

void Sound::advance(double now) {
    now_ = std::max(now_, now);
    while (!queue_.empty()) {
        double end = queue_.front().end();
        if (end > now_ || (end > renderedTo_ && end > now_ - 1.0)) break;
        queue_.pop_front();
    }
}

void Sound::beep(double now) {
    beepStart_ = std::max(now, renderedTo_);
    ++beeps_;
}

int Sound::beeps() const { return beeps_; }

double Sound::queueEnd() const { return queue_.empty() ? 0 : queue_.back().end(); }

double Sound::silentFrom() const { return std::max(queueEnd(), beepStart_ < 0 ? 0 : beepStart_ + BeepLength); }

namespace {

// The correction that band-limits a step of the square wave: t is the phase
// distance from the step, in cycles, dt the phase step per sample.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

}  // namespace

// One sample of a square-wave voice sounding from `start` for `sound`
// seconds; advances its phase.
double Sound::sample(double t, double& phase, double frequency, double start, double sound) const {
    double ramp = std::min(Ramp, sound / 2);
    double envelope = std::min({1.0, (t - start) / ramp, (start + sound - t) / ramp});
    double dt = frequency / SampleRate;
    double value = (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(std::fmod(phase + 0.5, 1.0), dt);
    phase += dt;
    if (phase >= 1) phase -= std::floor(phase);
    return value * std::clamp(envelope, 0.0, 1.0);
}

void Sound::render(std::int64_t from, std::span<std::int16_t> out) {
    std::size_t next = 0;  // the first queued note that has not ended
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(from + static_cast<std::int64_t>(i)) / SampleRate;
        while (next < queue_.size() && queue_[next].end() <= t) ++next;
        double v = 0;
        if (next < queue_.size()) {
            const Timed& n = queue_[next];
            if (n.note.frequency > 0 && t >= n.start && t < n.start + n.note.sound)
                v += sample(t, phase_, n.note.frequency, n.start, n.note.sound);
        }
        if (beepStart_ >= 0 && t >= beepStart_ && t < beepStart_ + BeepLength)
            v += sample(t, beepPhase_, BeepFrequency, beepStart_, BeepLength);
        long s = std::lround(std::clamp(v * Amplitude, -1.0, 1.0) * 32767);
        out[i] = static_cast<std::int16_t>(s);
    }
    skipTo(from + static_cast<std::int64_t>(out.size()));
}

void Sound::skipTo(std::int64_t to) { renderedTo_ = std::max(renderedTo_, static_cast<double>(to) / SampleRate); }

}  // namespace sv
