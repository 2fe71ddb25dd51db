// The marches against their reference melodies (tests/fixtures/melodies):
// what the interpreter makes of a song's fragments, note by note, must follow
// the reference's bars in pitch steps and in lengths.
#include "machine/sound.h"
#include "music/playback.h"
#include "music/songs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sv {
namespace {

constexpr int Rest = -1000;

// One note or rest: pitch as a note number of the sound service (0 is C of
// octave 0, 24 is middle C), length in quarter beats.
struct Tone {
    int pitch = Rest;
    double beats = 0;
    int bar = 0;        // reference bar number (0 when heard)
    bool tied = false;  // tied into the next tone
    bool barStart = false;
    bool held = false;  // made of tied notes, or longer than one note can be
    int slot = 0;       // the fragment it is heard in (0 in a reference)
    double at = 0;      // when it starts, in seconds (0 in a reference)
};

const char* const PitchNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// "Eb5": scientific pitch, C4 being middle C.
std::string pitchName(int pitch) {
    if (pitch == Rest) return "r";
    const int octave = pitch / 12 + 2;
    return PitchNames[pitch % 12] + std::to_string(octave);
}

std::string describe(const std::vector<Tone>& tones, std::size_t from, std::size_t count) {
    std::string s;
    for (std::size_t i = from; i < tones.size() && i < from + count; ++i) {
        std::ostringstream item;
        item << pitchName(tones[i].pitch) << ' ' << tones[i].beats;
        s += (s.empty() ? "" : ", ") + item.str();
    }
    return s.empty() ? "(nothing)" : s;
}

std::optional<int> parsePitch(std::string_view p) {
    static constexpr int Semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    if (p.size() < 2 || p[0] < 'A' || p[0] > 'G') return std::nullopt;
    int n = Semitone[p[0] - 'A'];
    std::size_t i = 1;
    if (p[i] == 'b')
        --n, ++i;
    else if (p[i] == '#')
        ++n, ++i;
    if (i + 1 != p.size() || p[i] < '0' || p[i] > '9') return std::nullopt;
    return (p[i] - '0' - 2) * 12 + n;
}

// "Eb5 2, D5 1.5, r 0.5" (anything in brackets is a remark).
std::vector<Tone> parseTones(std::string_view text, int bar) {
    std::vector<Tone> tones;
    std::string clean;
    int depth = 0;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (depth == 0)
            clean += c == ',' ? ' ' : c;
    }
    std::istringstream in(clean);
    std::string pitch;
    double beats = 0;
    while (in >> pitch >> beats) {
        Tone t;
        t.bar = bar;
        t.beats = beats;
        if (pitch != "r") {
            auto p = parsePitch(pitch);
            EXPECT_TRUE(p) << "bar " << bar << ": " << pitch;
            t.pitch = p.value_or(0);
        }
        t.barStart = tones.empty();
        tones.push_back(t);
    }
    return tones;
}

// The bars of a reference file: lines "N: tones", a bar whose line says
// "tied into next bar" ending in a tie.
std::map<int, std::vector<Tone>> readBars(const std::string& name) {
    std::ifstream file(std::string(STARVELLO_TEST_DIR) + "/fixtures/melodies/" + name);
    EXPECT_TRUE(file) << name;
    std::map<int, std::vector<Tone>> bars;
    std::string line;
    while (std::getline(file, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || line.find_first_not_of("0123456789") != colon) continue;
        const int bar = std::stoi(line.substr(0, colon));
        auto tones = parseTones(std::string_view(line).substr(colon + 1), bar);
        if (!tones.empty() && line.find("tied into next bar") != std::string::npos) tones.back().tied = true;
        bars[bar] = tones;
    }
    return bars;
}

std::vector<Tone> barsInOrder(const std::map<int, std::vector<Tone>>& bars, int first, int last) {
    std::vector<Tone> tones;
    for (int b = first; b <= last; ++b) {
        auto it = bars.find(b);
        EXPECT_NE(it, bars.end()) << "bar " << b;
        if (it != bars.end()) tones.insert(tones.end(), it->second.begin(), it->second.end());
    }
    return tones;
}

// Tied notes become one, and so do rests in a row; rests at the end go (a
// song's closing rests are held by other tests).
std::vector<Tone> normalise(const std::vector<Tone>& in) {
    std::vector<Tone> out;
    for (const Tone& t : in) {
        if (!out.empty() && out.back().tied) {
            EXPECT_EQ(out.back().pitch, t.pitch) << "a tie across a change of pitch in bar " << t.bar;
            out.back().beats += t.beats;
            out.back().tied = t.tied;
            out.back().held = true;
        } else if (!out.empty() && t.pitch == Rest && out.back().pitch == Rest) {
            out.back().beats += t.beats;
        } else {
            out.push_back(t);
        }
    }
    while (!out.empty() && out.back().pitch == Rest) out.pop_back();
    return out;
}

// The sound service's note number of a note (Rest for a rest).
int pitchOf(const Note& n) {
    return n.frequency > 0 ? static_cast<int>(std::lround(12 * std::log2(n.frequency / 440.0))) + 33 : Rest;
}

// What is heard of a song, at `beatsPerSecond`.
std::vector<Tone> heard(int song, double beatsPerSecond) {
    MusicState state;
    std::vector<Tone> tones;
    double at = 0;
    int slot = 0;
    for (std::string_view f : songFragments(song)) {
        ++slot;
        for (const Note& n : parseMusic(f, state)) {
            Tone t;
            t.beats = n.length() * beatsPerSecond;
            t.slot = slot;
            t.at = at;
            at += n.length();
            t.pitch = pitchOf(n);
            tones.push_back(t);
        }
    }
    return normalise(tones);
}

// A song as the headless machine plays it: the fragment queue filled with the
// song alone, playback started and fed by the play event to the last note.
std::vector<Tone> playedHeadless(int song, double beatsPerSecond) {
    test::Rig rig;
    std::vector<Tone> tones;
    rig.machine->sound().onNote = [&](double start, const Note& n) {
        Tone t;
        t.pitch = pitchOf(n);
        t.beats = n.length() * beatsPerSecond;
        t.slot = rig.state.playPosition;  // the fragment being handed over
        t.at = start;
        tones.push_back(t);
    };
    emptyFragmentQueue(rig.state);
    loadSong(rig.state, song);
    startPlayback(rig.state, *rig.machine);
    const double limit = rig.machine->now() + 300;
    while (rig.machine->playEventOn() && rig.machine->now() < limit) rig.machine->waitPass();
    EXPECT_FALSE(rig.machine->playEventOn()) << "song " << song << " still playing";
    for (Tone& t : tones) t.at -= tones.empty() ? 0 : tones.front().at;
    return normalise(tones);
}

struct Match {
    bool ok = false;
    std::size_t end = 0;      // heard index after the match
    std::size_t matched = 0;  // reference tones followed before a fault
    std::string fault;
    std::vector<int> octaveMoves;  // bars where the line moved by whole octaves
};

// Follows `ref` through `got` from `start`. The heard line may lie any number
// of semitones from the reference (a multiple of 12 when `sameKey`), and may
// move by whole octaves where a phrase starts: at the first note of a bar in
// `phraseStarts`. A tied reference note may be heard struck more than once.
Match follow(const std::vector<Tone>& got, std::size_t start, const std::vector<Tone>& ref, bool sameKey,
             const std::vector<int>& phraseStarts) {
    Match m;
    std::size_t i = start;
    std::optional<int> offset;
    for (const Tone& r : ref) {
        const std::size_t at = i;
        auto fail = [&](const std::string& why) {
            m.fault = "bar " + std::to_string(r.bar) + ": " + why + "; reference " + describe({r}, 0, 1) + ", heard " +
                      describe(got, at, 4);
            return m;
        };
        if (i >= got.size()) return fail("the song ends first");
        if ((got[i].pitch == Rest) != (r.pitch == Rest)) return fail("a rest against a note");
        double beats = 0;
        while (i < got.size() && got[i].pitch == got[at].pitch && beats < r.beats - 1e-9) beats += got[i++].beats;
        if (std::abs(beats - r.beats) > 1e-9) return fail("lengths differ");
        if (r.pitch == Rest) {
            ++m.matched;
            continue;
        }
        const int off = got[at].pitch - r.pitch;
        if (sameKey && off % 12 != 0) return fail("not the same key");
        if (offset && off != *offset) {
            bool phrase = false;
            for (int b : phraseStarts) phrase = phrase || (b == r.bar && r.barStart);
            if (!phrase || (off - *offset) % 12 != 0) return fail("the line moves off the reference");
            m.octaveMoves.push_back(r.bar);
        }
        offset = off;
        ++m.matched;
    }
    m.ok = true;
    m.end = i;
    return m;
}

// The phrase measure: a song's line and an edition are cut into phrases of
// four steps, a step being the move to a note (its interval) and that note's
// length. A song's score is the share of its phrases found anywhere in the
// edition, in any key. A rest counts as part of the note before it, and a held
// note of the edition may be heard struck more than once.
constexpr std::size_t PhraseSteps = 4;

bool singleNoteLength(double beats) {
    for (double whole = 4; whole > 1.0 / 64; whole /= 2)
        if (std::abs(beats - whole) < 1e-9 || std::abs(beats - 1.5 * whole) < 1e-9) return true;
    return false;
}

// Rests joined to the note before them (leading and closing rests dropped).
std::vector<Tone> phraseLine(const std::vector<Tone>& in) {
    std::vector<Tone> out;
    for (const Tone& t : normalise(in)) {
        if (t.pitch == Rest) {
            if (!out.empty()) out.back().beats += t.beats;
            continue;
        }
        out.push_back(t);
        if (!singleNoteLength(t.beats)) out.back().held = true;
    }
    return out;
}

// Whether the steps of `got` from `i` on are the edition's from `at` + 1 on,
// in the key of the phrase's first notes `got[from]` and `ref[at]`.
bool stepsFollow(const std::vector<Tone>& got, std::size_t from, std::size_t i, const std::vector<Tone>& ref,
                 std::size_t at) {
    for (std::size_t k = 1; k <= PhraseSteps; ++k) {
        if (i >= got.size() || at + k >= ref.size()) return false;
        const Tone& r = ref[at + k];
        if (got[i].pitch - got[from].pitch != r.pitch - ref[at].pitch) return false;
        const int pitch = got[i].pitch;
        double beats = got[i++].beats;
        while (r.held && beats < r.beats - 1e-9 && i < got.size() && got[i].pitch == pitch) beats += got[i++].beats;
        if (std::abs(beats - r.beats) > 1e-9) return false;
    }
    return true;
}

// Whether the phrase of `got` starting at `from` is the edition's from `at`.
// The first note only says where the phrase starts: its length does not
// count, and it may be any strike of a held note.
bool phraseAt(const std::vector<Tone>& got, std::size_t from, const std::vector<Tone>& ref, std::size_t at) {
    if (from >= got.size() || at >= ref.size()) return false;
    double beats = 0;
    for (std::size_t i = from; i < got.size() && got[i].pitch == got[from].pitch;) {
        beats += got[i++].beats;
        if (stepsFollow(got, from, i, ref, at)) return true;
        if (!ref[at].held || beats >= ref[at].beats - 1e-9) break;
    }
    return false;
}

struct PhraseScore {
    int phrases = 0;
    int found = 0;
    std::set<int> bars;  // edition bars where phrases are missed
    std::string misses;  // where, and what was heard
    double share() const { return phrases ? static_cast<double>(found) / phrases : 0; }
};

// Scores the phrases of `got` that lie within slots `firstSlot` to
// `lastSlot`. A missed phrase is put at the edition bar that follows from the
// last phrase found.
PhraseScore scorePhrases(const std::vector<Tone>& got, const std::vector<Tone>& ref, int firstSlot, int lastSlot) {
    PhraseScore score;
    if (ref.empty()) return score;
    std::size_t lastHeard = 0, lastRef = 0;
    bool missing = false;
    for (std::size_t i = 0; i + PhraseSteps < got.size(); ++i) {
        if (got[i].slot < firstSlot || got[i + PhraseSteps].slot > lastSlot) continue;
        ++score.phrases;
        const std::size_t expected = lastRef + (i - lastHeard);
        // The nearest place in the edition that has the phrase.
        std::optional<std::size_t> at;
        for (std::size_t d = 0; !at && (d <= expected || expected + d < ref.size()); ++d) {
            if (expected + d < ref.size() && phraseAt(got, i, ref, expected + d))
                at = expected + d;
            else if (d <= expected && expected - d < ref.size() && phraseAt(got, i, ref, expected - d))
                at = expected - d;
        }
        if (at) {
            ++score.found;
            lastHeard = i;
            lastRef = *at;
            missing = false;
            continue;
        }
        const Tone& r = ref[std::min(expected, ref.size() - 1)];
        score.bars.insert(r.bar);
        if (!missing) {
            std::ostringstream where;
            where << "\n  near bar " << r.bar << ", at " << got[i].at << " s (slot " << got[i].slot << "): heard "
                  << describe(got, i, PhraseSteps + 1) << "; edition " << describe(ref, expected, PhraseSteps + 1);
            score.misses += where.str();
        }
        missing = true;
    }
    return score;
}

std::string barList(const std::set<int>& bars) {
    std::string s;
    for (int b : bars) s += (s.empty() ? "" : ", ") + std::to_string(b);
    return s;
}

// Every song with an edition, played headless and scored with the phrase
// measure over the slots the edition covers. The first fragments are given
// and stay as they are, so phrases starting in them are not scored.
TEST(Tunes, EverySongWithAnEditionScoresAtLeastNineTenths) {
    struct Edition {
        int song;
        const char* file;
        int tempo;
        int firstSlot, lastSlot;
    };
    const Edition editions[] = {
        {1, "stars_and_stripes_forever.txt", 240, 2, 37},
        {2, "semper_fidelis.txt", 210, 16, 20},  // the trio's trumpet theme: all that has an edition
        {3, "star_spangled_banner.txt", 120, 2, 9},
        {4, "america_the_beautiful.txt", 120, 2, 5},
        {5, "battle_hymn_of_the_republic.txt", 120, 2, 11},
        {7, "when_johnny_comes_marching_home.txt", 180, 2, 6},
    };
    for (const Edition& e : editions) {
        SCOPED_TRACE(std::string("song ") + std::to_string(e.song) + ", " + e.file);
        const auto bars = readBars(e.file);
        ASSERT_FALSE(bars.empty());
        const auto ref = phraseLine(barsInOrder(bars, bars.begin()->first, bars.rbegin()->first));
        const auto got = phraseLine(playedHeadless(e.song, e.tempo / 60.0));
        const PhraseScore score = scorePhrases(got, ref, e.firstSlot, e.lastSlot);
        ASSERT_GT(score.phrases, 0);
        EXPECT_GE(score.share(), 0.9) << score.found << " of " << score.phrases
                                      << " phrases found; bars that differ: " << barList(score.bars) << score.misses;
        std::printf("song %d: %d of %d phrases (%.2f)\n", e.song, score.found, score.phrases, score.share());
    }
}

// The measure itself: a wrong note or length is missed, a key change, a rest
// after a note and a held note struck twice are not.
TEST(Tunes, ThePhraseMeasureHearsWhatMatters) {
    const auto ref = phraseLine(parseTones("C4 1, D4 1, E4 1, F4 2.5, G4 0.5, A4 1, G4 1", 1));
    struct Case {
        std::string_view heard;
        int found;  // of the heard line's phrases
    };
    const Case cases[] = {
        {"C4 1, D4 1, E4 1, F4 2.5, G4 0.5, A4 1, G4 1", 3},
        {"F4 1, G4 1, A4 1, Bb4 2.5, C5 0.5, D5 1, C5 1", 3},           // another key
        {"C4 1, D4 1, E4 1, F4 2, r 0.5, G4 0.5, A4 1, G4 1", 3},       // the held note shortened by a rest
        {"C4 1, D4 1, E4 1, F4 2, F4 0.5, G4 0.5, A4 1, G4 1", 3},      // ... or struck twice
        {"C4 1, D4 1, E4 1, F4 2.5, G4 0.5, B4 1, G4 1", 1},            // a wrong note
        {"C4 1, D4 1, E4 1, F4 2.5, G4 0.75, A4 0.75, G4 1", 0},        // wrong lengths
        {"C4 1, D4 0.5, D4 0.5, E4 1, F4 2.5, G4 0.5, A4 1, G4 1", 2},  // a note split that is not held
    };
    for (const Case& c : cases) {
        auto got = phraseLine(parseTones(c.heard, 0));
        for (Tone& t : got) t.slot = 1;
        EXPECT_EQ(scorePhrases(got, ref, 1, 1).found, c.found) << c.heard;
    }
}

// Song 1's sections, in playing order, as bars of the reference. The rising
// pickup of the first fragment, with the eighth that completes its bar,
// comes first.
struct Section {
    int first, last;
};
const Section Song1Sections[] = {
    {1, 4},      // intro
    {5, 20},     // first strain with its first ending
    {39, 70},    // trio
    {71, 94},    // break strain
    {95, 106},   // the trio again: its first three phrases
    {125, 125},  // and its last cadence
    {127, 127},
};
constexpr std::string_view Song1Pickup = "G3 0.5, Bb3 0.5, Eb4 0.5, G4 0.5, Bb4 1.5, Bb4 0.5";

TEST(Tunes, SongOneFollowsTheMarchBarByBar) {
    const auto bars = readBars("stars_and_stripes_forever.txt");
    ASSERT_EQ(bars.size(), 127u);
    std::vector<Tone> ref = parseTones(Song1Pickup, 0);
    std::vector<int> phraseStarts;
    for (const Section& s : Song1Sections) {
        auto part = barsInOrder(bars, s.first, s.last);
        ref.insert(ref.end(), part.begin(), part.end());
        for (int b = s.first; b <= s.last; b += 4) phraseStarts.push_back(b);
    }
    const auto got = heard(1, 240.0 / 60);
    const Match m = follow(got, 0, normalise(ref), true, phraseStarts);
    ASSERT_TRUE(m.ok) << m.fault;
    EXPECT_EQ(m.end, got.size()) << "heard after the reference ends: " << describe(got, m.end, 4);
}

TEST(Tunes, SongTwoHoldsTheWholeTrumpetTheme) {
    const auto bars = readBars("semper_fidelis.txt");
    ASSERT_EQ(bars.size(), 16u);
    const auto theme = normalise(barsInOrder(bars, 1, 16));
    const auto got = heard(2, 210.0 / 60);
    int found = 0;
    Match nearest;
    for (std::size_t start = 0; start < got.size(); ++start) {
        const Match m = follow(got, start, theme, false, {1, 5, 9, 13});
        if (m.ok)
            ++found;
        else if (m.matched > nearest.matched)
            nearest = m;
    }
    EXPECT_EQ(found, 1) << "nearest miss: " << nearest.fault;
}

// The matcher itself: it catches a wrong note, a wrong length, a move off the
// line and an octave move away from a phrase start, and takes a tie struck
// twice and a whole-octave move where a phrase starts.
TEST(Tunes, TheMatcherCatchesWhatEarsWould) {
    const std::vector<Tone> ref = normalise(parseTones("C4 1, D4 1, E4 2", 1));
    auto tones = [](std::string_view s) { return normalise(parseTones(s, 0)); };
    struct Case {
        std::string_view heard;
        bool sameKey;
        bool ok;
    };
    const Case cases[] = {
        {"C4 1, D4 1, E4 2", true, true},       {"C5 1, D5 1, E5 2", true, true},  // an octave up throughout
        {"F4 1, G4 1, A4 2", false, true},                                         // transposed
        {"F4 1, G4 1, A4 2", true, false},                                         // ... where the key must stay
        {"C4 1, D4 1, E4 1, E4 1", true, true},                                    // a long note struck twice
        {"C4 1, Eb4 1, E4 2", true, false},     {"C4 1, D4 0.5, E4 2", true, false},
        {"C4 1, D5 1, E5 2", true, false},  // an octave move inside a bar
        {"C4 1, r 1, E4 2", true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(follow(tones(c.heard), 0, ref, c.sameKey, {1}).ok, c.ok) << c.heard;

    // Two bars: an octave move is taken where the second phrase starts, and
    // only there.
    auto two = parseTones("C4 1, D4 1", 1);
    auto second = parseTones("E4 1, F4 1", 2);
    two.insert(two.end(), second.begin(), second.end());
    const auto moved = tones("C4 1, D4 1, E5 1, F5 1");
    EXPECT_TRUE(follow(moved, 0, normalise(two), true, {1, 2}).ok);
    EXPECT_EQ(follow(moved, 0, normalise(two), true, {1, 2}).octaveMoves, std::vector<int>{2});
    EXPECT_FALSE(follow(moved, 0, normalise(two), true, {1}).ok);
}

}  // namespace
}  // namespace sv
