/*
 * Checks the music interpreter and the sound service from command text to samples. The string
 * tests give parseMusic a text and a MusicState, then look at the notes returned and at the
 * settings left in the state. The queue tests hand parsed notes to a Sound with a clock time in
 * seconds, and read the starts from onNote or the counts after advance. The synthesis tests render
 * 16-bit samples and judge them by level, sign changes or equality; render counts in samples,
 * enqueue and beep in seconds.
 */
#include "machine/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace sv {
namespace {

// One sample period in seconds, the tolerance for a start time that falls on the sample grid.
constexpr double Sample = 1.0 / Sound::SampleRate;

// Each call parses from a default MusicState and drops it afterwards, so a case depends on its own
// string and the defaults alone.
std::vector<Note> parseFresh(std::string_view music) {
    MusicState state;
    return parseMusic(music, state);
}

TEST(MusicString, LengthsFollowTempoLengthAndDots) {
    struct Case {
        const char* music;
        double seconds;  // of the one note or rest
    };
    // A length n lasts 240 / tempo / n seconds: T180L8 gives 240 / 180 / 8 = 1/6. Each dot
    // multiplies by 1.5, so the half note of 1 s with two dots lasts 2.25 s. A number after the
    // note itself (C8) takes the place of L.
    const Case cases[] = {
        {"T120L4C", 0.5},     {"T240L8C", 0.125},    {"T120L1C", 2.0},   {"T120L16C", 0.125},
        {"T180L8C", 1.0 / 6}, {"T210L1P1", 8.0 / 7}, {"T120L4C.", 0.75}, {"T120P8.", 0.375},
        {"T120C8", 0.25},     {"T120L2C..", 2.25},   {"T60L4N33", 1.0},
    };
    for (const Case& c : cases) {
        auto notes = parseFresh(c.music);
        ASSERT_EQ(notes.size(), 1u) << c.music;
        EXPECT_NEAR(notes[0].length(), c.seconds, 1e-12) << c.music;
    }
}

TEST(MusicString, ArticulationSplitsANoteButKeepsItsLength) {
    struct Case {
        const char* music;
        double sounding;
    };
    // The sounding share applies to the 0.5 s of a quarter at T120: MS leaves 0.375 s of tone and
    // 0.125 s of silence. The first case, without a mode, shows that the default equals MN.
    const Case cases[] = {{"T120L4C", 7.0 / 8}, {"T120L4MNC", 7.0 / 8}, {"T120L4MSC", 3.0 / 4}, {"T120L4MLC", 1.0}};
    for (const Case& c : cases) {
        auto notes = parseFresh(c.music);
        ASSERT_EQ(notes.size(), 1u) << c.music;
        EXPECT_NEAR(notes[0].sound, 0.5 * c.sounding, 1e-12) << c.music;
        EXPECT_NEAR(notes[0].length(), 0.5, 1e-12) << c.music;
    }
    // A rest never sounds, whatever the articulation.
    auto rest = parseFresh("MSP4");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].frequency, 0);
    EXPECT_EQ(rest[0].sound, 0);
}

TEST(MusicString, EqualTemperamentWithMiddleCStartingOctaveTwo) {
    struct Case {
        const char* music;
        double hz;
    };
    // Accidentals may cross the octave: C- of octave 2 is the B below it, 246.94 Hz, and B+ is the
    // C above. N counts from 1 where the note number counts from 0, so N34 is note 33 = 2 * 12 +
    // 9, the A of octave 2.
    const Case cases[] = {
        {"O2A", 440.0},     {"O2C", 261.6256},  {"O1A", 220.0},     {"O3A", 880.0},     {"O2C+", 277.1826},
        {"O2C#", 277.1826}, {"O2D-", 277.1826}, {"O2B+", 523.2511}, {"O2C-", 246.9417}, {"O1>A", 440.0},
        {"O3<A", 440.0},    {"O0C", 65.4064},   {"O6B", 7902.133},  {"N34", 440.0},
    };
    for (const Case& c : cases) {
        auto notes = parseFresh(c.music);
        ASSERT_EQ(notes.size(), 1u) << c.music;
        EXPECT_NEAR(notes[0].frequency, c.hz, 0.01) << c.music;
    }
}

TEST(MusicString, StateCarriesFromOneStringToTheNext) {
    MusicState state;
    // A fragment may end with a length or articulation command whose notes
    // follow in the next string.
    EXPECT_TRUE(parseMusic("MBT240O1L8GMSL4B-.MNL8", state).size() == 2);
    // The closing L8 has no note after it in its own string, yet it must be kept: the next G lasts
    // 240 / 240 / 8 = 0.125 s.
    EXPECT_EQ(state.tempo, 240);
    EXPECT_EQ(state.octave, 1);
    EXPECT_EQ(state.length, 8);
    auto next = parseMusic("G>G", state);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_NEAR(next[0].length(), 0.125, 1e-12);
    EXPECT_NEAR(next[0].sound, 0.125 * 7 / 8, 1e-12);
    EXPECT_NEAR(next[0].frequency, 196.0, 0.01);
    EXPECT_NEAR(next[1].frequency, 392.0, 0.01);
    EXPECT_EQ(state.octave, 2);
}

TEST(MusicString, CaseAndBlanksDoNotMatter) {
    auto upper = parseFresh("MBT120O2L8GEL4CEG>L2CL8EDL4C<");
    auto lower = parseFresh("mbt120o2l8gel4ceg>l2cl8edl4c<");
    auto spaced = parseFresh(" mb t120 o2 l8 g e l4 c e g > l2 c l8 e d l4 c < ");
    ASSERT_EQ(upper.size(), 9u);
    // Exact equality holds because the same commands in the same order go through the same
    // arithmetic. The blanks stand between commands, not inside one.
    for (const auto* other : {&lower, &spaced}) {
        ASSERT_EQ(other->size(), upper.size());
        for (std::size_t i = 0; i < upper.size(); ++i) {
            EXPECT_EQ((*other)[i].frequency, upper[i].frequency);
            EXPECT_EQ((*other)[i].sound, upper[i].sound);
            EXPECT_EQ((*other)[i].silence, upper[i].silence);
        }
    }
}

TEST(MusicString, OctaveStepsStopAtTheEnds) {
    MusicState state;
    // O6 is the top and O0 the bottom, and a step past either must leave a state that later
    // strings can start from.
    parseMusic("O6>>>", state);
    EXPECT_EQ(state.octave, 6);
    parseMusic("O0<<", state);
    EXPECT_EQ(state.octave, 0);
}

TEST(MusicString, AFaultPlaysWhatCameBeforeAndDropsTheRest) {
    struct Case {
        const char* music;
        std::size_t notes;
    };
    // The count is of the notes before the fault: in CDT20EF, C and D play, T20 is refused, and E
    // and F are dropped. A note that is itself at fault does not count either, as the D65 in
    // C8D65E. O0C- would be note -1 and O6B+ note 84, one past the top note 83.
    const Case cases[] = {
        {"CDXEF", 2},                       // unknown command
        {"CDT20EF", 2},                     // tempo below 32
        {"CT256D", 1},                      // tempo above 255
        {"CL0D", 1},                        // length 0
        {"CL65D", 1},                       // length above 64
        {"CO7D", 1},                        // octave above 6
        {"CP0D", 1},                        // rest of length 0
        {"CTD", 1},                         // a number is missing
        {"CL", 1},                          // ... at the very end
        {"O0C-D", 0},                       // below the lowest note
        {"O6B+C", 0},                       // above the highest note
        {"CN85D", 1},                       // note number out of range
        {"CMXD", 1},                        // unknown mode
        {"CM", 1},                          // mode letter missing
        {"CT99999999999999999999999D", 1},  // no overflow, just out of range
        {"C8D65E", 1},                      // a note's own length out of range
        {"CD...E", 3},                      // up to three dots lengthen a note
        {"CD....E", 1},                     // a run of more would grow it past any clock
        {"CP4....D", 1},
        {"", 0},
        {"   ", 0},
    };
    for (const Case& c : cases) {
        MusicState state;
        // Declared outside the macro so that the count can be checked after it; if the parser
        // threw, the vector would stay empty.
        std::vector<Note> notes;
        EXPECT_NO_THROW(notes = parseMusic(c.music, state)) << c.music;
        EXPECT_EQ(notes.size(), c.notes) << c.music;
    }
    // What the string set before the fault stays set.
    MusicState state;
    // Q is no command, so the string stops there, after its three settings and one note.
    parseMusic("T200O3L16CQ", state);
    EXPECT_EQ(state.tempo, 200);
    EXPECT_EQ(state.octave, 3);
    EXPECT_EQ(state.length, 16);
}

TEST(MusicString, GarbageNeverThrowsNorHangs) {
    // The fixed seed repeats the same strings on each run with the same C library, so a failure
    // can be reproduced.
    std::srand(7);
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        const int n = std::rand() % 40;
        // Any byte may occur, NUL and values above 127 included; the string carries its length, so
        // a NUL does not end it early.
        for (int k = 0; k < n; ++k) s += static_cast<char>(std::rand() % 256);
        MusicState state;
        EXPECT_NO_THROW(parseMusic(s, state));
        // These bounds must hold after a fault too, so a number has to be checked before it is
        // stored in the state.
        EXPECT_GE(state.tempo, 32);
        EXPECT_LE(state.tempo, 255);
        EXPECT_GE(state.octave, 0);
        EXPECT_LE(state.octave, 6);
    }
}

TEST(NoteQueue, NotesStartBackToBackAcrossStrings) {
    Sound sound;
    std::vector<double> starts;
    sound.onNote = [&](double start, const Note&) { starts.push_back(start); };
    auto a = sound.parse("T120L4CDE");
    auto b = sound.parse("FG");
    sound.enqueue(a, 10.0);
    sound.advance(10.7);
    sound.enqueue(b, 10.7);  // while the second note plays
    // C, D and E fill 10.0 to 11.5, so F starts at 11.5 and G at 12.0. All five starts are already
    // reported while the clock stands at 10.7: onNote tells when a note will start and does not
    // wait for it.
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], 10.0 + 0.5 * static_cast<double>(i), 1e-12);
    EXPECT_DOUBLE_EQ(sound.queueEnd(), 12.5);
}

TEST(NoteQueue, ADryQueueStartsAtOnce) {
    Sound sound;
    std::vector<double> starts;
    sound.onNote = [&](double start, const Note&) { starts.push_back(start); };
    sound.enqueue(sound.parse("T120L4C"), 1.0);
    sound.advance(3.0);
    sound.enqueue(sound.parse("D"), 3.0);
    ASSERT_EQ(starts.size(), 2u);
    // C ended at 1.5, so D takes the time given to enqueue and not the old end of the queue.
    EXPECT_DOUBLE_EQ(starts[1], 3.0);
}

TEST(NoteQueue, WaitingCountsWhatIsBehindThePlayingNote) {
    Sound sound;
    sound.enqueue(sound.parse("T120L4CDEP4G"), 0.0);  // 0, .5, 1, 1.5, 2 .. 2.5
    struct Case {
        double t;
        int waiting;
        int room;
    };
    // The playing note takes room but is not waiting: at 0.0, 64 - 1 - 4 = 59. A note is over at
    // its exact end, so at 0.5 the second one plays with 3 behind it, and at 2.5 the queue is
    // empty. The times must rise, since one Sound is advanced through them all.
    const Case cases[] = {
        {0.0, 4, 59}, {0.25, 4, 59}, {0.5, 3, 60}, {1.6, 1, 62}, {2.2, 0, 63}, {2.5, 0, 64}, {9.0, 0, 64},
    };
    for (const Case& c : cases) {
        sound.advance(c.t);
        EXPECT_EQ(sound.waiting(c.t), c.waiting) << c.t;
        EXPECT_EQ(sound.room(), c.room) << c.t;
    }
}

// The argument from is a sample index, not seconds. The size of the buffer tells render how many
// samples to fill.
std::vector<std::int16_t> renderSeconds(Sound& sound, double seconds, std::int64_t from = 0) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * Sound::SampleRate));
    sound.render(from, out);
    return out;
}

// Sign changes, passing over samples that are exactly zero.
int crossings(std::span<const std::int16_t> s) {
    // Here sign holds the last sign that was not zero, and stays 0 until there is one. So 5, 0, 0,
    // -3 counts as one crossing, and the start of the sound as none.
    int n = 0, sign = 0;
    for (std::int16_t v : s) {
        const int now = (v > 0) - (v < 0);
        if (now == 0) continue;
        if (sign != 0 && now != sign) ++n;
        sign = now;
    }
    return n;
}

TEST(Synthesis, ASquareWaveAtTheNotesPitchAndAComfortableLevel) {
    Sound sound;
    // ML makes the tone fill the whole second; with the default 7/8 there would be about 770
    // crossings instead of 880, two for each period of 440 Hz.
    sound.enqueue(sound.parse("T60L4MLO2A"), 0.0);  // one second of A 440
    auto s = renderSeconds(sound, 1.0);
    EXPECT_NEAR(crossings(s), 880, 4);
    const int peak = *std::max_element(s.begin(), s.end());
    EXPECT_GT(peak, 32767 * Sound::Amplitude * 0.8);
    EXPECT_LT(peak, 32767 * Sound::Amplitude * 1.3);
}

TEST(Synthesis, SoundingPartsRampInAndOutAndSilenceIsSilent) {
    Sound sound;
    // 0.5 s note, 7/8 sounding: 0.4375 s of tone, then silence; then a rest.
    sound.enqueue(sound.parse("T120L4O2AP4"), 0.0);
    auto s = renderSeconds(sound, 1.2);
    auto level = [&](double from, double to) {
        int m = 0;
        for (auto i = static_cast<std::size_t>(from * Sound::SampleRate);
             i < static_cast<std::size_t>(to * Sound::SampleRate); ++i)
            m = std::max(m, std::abs(static_cast<int>(s[i])));
        return m;
    };
    // Taken from the middle of the tone, away from both ramps, as the measure for the levels
    // below.
    const int full = level(0.1, 0.3);
    EXPECT_LT(level(0.0, 0.0005), full / 4);     // fading in
    EXPECT_LT(level(0.4370, 0.4375), full / 4);  // fading out
    EXPECT_EQ(level(0.4376, 1.2), 0);            // the note's silence and the rest
    EXPECT_GT(level(0.003, 0.434), full * 9 / 10);
}

TEST(Synthesis, RenderingInPiecesContinuesTheWaveform) {
    auto make = [] {
        auto sound = std::make_unique<Sound>();
        sound->enqueue(sound->parse("T240L8O2CEG>C<GEC"), 0.0);
        return sound;
    };
    auto whole = make();
    auto reference = renderSeconds(*whole, 1.0);
    auto pieces = make();
    std::vector<std::int16_t> joined;
    std::int64_t at = 0;
    // The sizes add up to 13866 samples. That must stay below the one second of the reference,
    // because the subtraction for the rest is unsigned and would wrap.
    for (int size : {1, 7, 480, 1000, 33, 12345}) {
        std::vector<std::int16_t> part(static_cast<std::size_t>(size));
        pieces->render(at, part);
        joined.insert(joined.end(), part.begin(), part.end());
        at += size;
    }
    std::vector<std::int16_t> rest(reference.size() - joined.size());
    pieces->render(at, rest);
    joined.insert(joined.end(), rest.begin(), rest.end());
    // Sample for sample: neither the phase nor a ramp may start afresh where a block ends.
    EXPECT_EQ(joined, reference);
}

TEST(Synthesis, NoStepBetweenLegatoNotes) {
    // With full-length notes the ramps meet at zero: no jump at the joint.
    Sound sound;
    sound.enqueue(sound.parse("T120L4MLO2AB"), 0.0);
    auto s = renderSeconds(sound, 1.0);
    // A quarter at T120 lasts 0.5 s, and ML leaves no silence before the B, so the two tones meet
    // here.
    const auto joint = static_cast<std::size_t>(0.5 * Sound::SampleRate);
    for (std::size_t i = joint - 3; i < joint + 3; ++i) EXPECT_LT(std::abs(static_cast<int>(s[i])), 600) << i;
}

TEST(Synthesis, BeepIsAShortToneAndRestartsWhenRepeated) {
    Sound sound;
    sound.beep(0.0);
    sound.beep(0.0);
    EXPECT_EQ(sound.beeps(), 2);
    auto s = renderSeconds(sound, 0.5);
    const auto end = static_cast<std::size_t>(Sound::BeepLength * Sound::SampleRate);
    // Two beeps at the same moment must give one tone's length of sound. Queued one after the
    // other, they would leave sound past this end, where silence is required below.
    std::span<const std::int16_t> tone(s.data(), end);
    EXPECT_NEAR(crossings(tone), 2 * Sound::BeepFrequency * Sound::BeepLength, 4);
    EXPECT_TRUE(
        std::all_of(s.begin() + static_cast<std::ptrdiff_t>(end), s.end(), [](std::int16_t v) { return v == 0; }));
}

TEST(NoteQueue, NotesQueuedAfterRenderingAheadStartWhereTheSamplesEnd) {
    // An audio device renders ahead of the clock; a note queued on a dry
    // queue then starts where the rendered samples end, not inside them.
    // Samples skipped (a run nobody hears) count as rendered.
    for (bool skipped : {false, true}) {
        Sound sound;
        std::vector<double> starts;
        sound.onNote = [&](double start, const Note&) { starts.push_back(start); };
        if (skipped)
            sound.skipTo(static_cast<std::int64_t>(0.02 * Sound::SampleRate));
        else
            renderSeconds(sound, 0.02);
        // The clock still says 0.0, but the samples up to 0.02 s are already gone, so the start
        // has to move there.
        sound.enqueue(sound.parse("C"), 0.0);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_NEAR(starts[0], 0.02, Sample) << (skipped ? "skipped" : "rendered");
    }
}

}  // namespace
}  // namespace sv
