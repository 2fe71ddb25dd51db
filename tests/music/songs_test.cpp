#include "music/songs.h"
#include "machine/sound.h"
#include "music/playback.h"
#include "shell/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace sv {
namespace {

struct SongFacts {
    int slots;
    int distinct;
    double seconds;
    const char* first;
    const char* closing;  // the last fragment ends with these rests
};

const SongFacts Facts[8] = {
    {},
    {37, 33, 93.0, "MBT240O1L8GB->E-GMSL4B-.MNL8", "P1p1"},
    {28, 28, 68.9, "MBt240 o2L8GP8P8>L4GL8EC+L4D", "P1p1"},
    {9, 9, 52.3, "MBt120o2l8gel4ceg>l2cl8edl4c<", "p1p1"},
    {5, 5, 36.0, "MBt120O2l4gg.l8el4egg.l8dl4defga", "p1p1"},
    {11, 10, 35.8, "MBt120o2 l16ffl8f.l16fl8f.l16e", "p1p1"},
    {8, 8, 26.9, "MBt140o2l4d.l8cc<b-ab->l2c", "p1"},
    {6, 6, 17.7, "MBt180o2l4gl8dggl4gl8al4b-l8al4b-", "p2p1"},
};

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Every note of a song, played from `state`.
std::vector<Note> playSong(int song, MusicState& state) {
    std::vector<Note> notes;
    for (std::string_view f : songFragments(song)) {
        auto n = parseMusic(f, state);
        notes.insert(notes.end(), n.begin(), n.end());
    }
    return notes;
}

double seconds(const std::vector<Note>& notes) {
    double t = 0;
    for (const Note& n : notes) t += n.length();
    return t;
}

TEST(Songs, MatchTheSongTable) {
    State state;
    loadCatalogues(state);
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE("song " + std::to_string(k));
        auto f = songFragments(k);
        EXPECT_EQ(static_cast<int>(f.size()), Facts[k].slots);
        EXPECT_EQ(static_cast<int>(f.size()), state.songs[k].fragments);
        EXPECT_EQ(f.front(), Facts[k].first);
        EXPECT_TRUE(f.back().ends_with(Facts[k].closing)) << f.back();
        EXPECT_EQ(static_cast<int>(std::set<std::string_view>(f.begin(), f.end()).size()), Facts[k].distinct);
        MusicState ms;
        const double t = seconds(playSong(k, ms));
        EXPECT_NEAR(t, Facts[k].seconds, Facts[k].seconds * 0.01);
    }
    for (int k : {0, 8, -1, 99}) EXPECT_TRUE(songFragments(k).empty());
}

TEST(Songs, RepeatedSlotsRepeat) {
    auto s1 = songFragments(1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s1[32 + i], s1[9 + i]) << "slot " << 33 + i;
    auto s5 = songFragments(5);
    EXPECT_EQ(s5[9], s5[7]);

    // Played in their places, the repeats sound as the first time: what the
    // slots before them leave does not change them.
    struct Repeat {
        int song, first, again, count;  // slot numbers
    };
    for (const Repeat& r : {Repeat{1, 10, 33, 4}, Repeat{5, 8, 10, 1}}) {
        MusicState state;
        std::vector<std::vector<Note>> slots;
        for (std::string_view f : songFragments(r.song)) slots.push_back(parseMusic(f, state));
        for (int i = 0; i < r.count; ++i) {
            const auto& a = slots[static_cast<std::size_t>(r.first - 1 + i)];
            const auto& b = slots[static_cast<std::size_t>(r.again - 1 + i)];
            ASSERT_EQ(a.size(), b.size()) << "song " << r.song << " slot " << r.again + i;
            for (std::size_t j = 0; j < a.size(); ++j) {
                EXPECT_EQ(a[j].frequency, b[j].frequency) << "song " << r.song << " slot " << r.again + i;
                EXPECT_EQ(a[j].sound, b[j].sound) << "song " << r.song << " slot " << r.again + i;
                EXPECT_EQ(a[j].silence, b[j].silence) << "song " << r.song << " slot " << r.again + i;
            }
        }
    }
}

TEST(Songs, EveryFragmentFollowsTheRules) {
    for (int k = 1; k <= 7; ++k) {
        MusicState state;
        auto f = songFragments(k);
        for (std::size_t j = 0; j < f.size(); ++j) {
            SCOPED_TRACE("song " + std::to_string(k) + " slot " + std::to_string(j + 1));
            const std::string u = upper(f[j]);
            auto notes = parseMusic(f[j], state);
            EXPECT_GE(f[j].size(), 9u);
            EXPECT_LE(f[j].size(), 40u);
            EXPECT_LE(notes.size(), 20u);
            EXPECT_GE(notes.size(), 1u);
            EXPECT_EQ(u.find("MB") == 0, j == 0);
            EXPECT_EQ(u.find("MB", 1), std::string::npos);
            // Only song 1 sets articulation.
            if (k != 1) {
                EXPECT_EQ(u.find_first_of("M", j == 0 ? 2 : 0), std::string::npos);
            }
            EXPECT_GE(state.octave, 1);
            EXPECT_LE(state.octave, 3);
            for (const Note& n : notes) {
                if (n.frequency == 0) continue;
                EXPECT_GE(n.frequency, noteFrequency(12) - 0.01);  // C of octave 1
                EXPECT_LE(n.frequency, noteFrequency(47) + 0.01);  // B of octave 3
            }
        }
    }
}

TEST(Songs, NoFragmentIsCutShortByAFault) {
    // Parsing a fragment character by character must reach its end: compare
    // the notes with those of the fragment followed by a sure fault.
    for (int k = 1; k <= 7; ++k) {
        MusicState a, b;
        for (std::string_view f : songFragments(k)) {
            auto whole = parseMusic(f, a);
            auto faulted = parseMusic(std::string(f) + " C", b);
            EXPECT_EQ(faulted.size(), whole.size() + 1) << f;
        }
    }
}

TEST(Songs, FirstFragmentSetsTempoOctaveAndLengthBeforeItsFirstNote) {
    for (int k = 1; k <= 7; ++k) {
        const std::string u = upper(songFragments(k).front());
        const auto firstNote = u.find_first_of("ABCDEFGP", 2);
        const std::string head = u.substr(0, firstNote);
        SCOPED_TRACE(head);
        EXPECT_NE(head.find('T'), std::string::npos);
        EXPECT_NE(head.find('O'), std::string::npos);
        EXPECT_NE(head.find('L'), std::string::npos);
    }
}

TEST(Songs, SongTwoSlowsAtTheEndOfSlotThreeAndDropsAnOctaveInSlotFour) {
    auto f = songFragments(2);
    MusicState state;
    parseMusic(f[0], state);
    parseMusic(f[1], state);
    EXPECT_EQ(state.tempo, 240);
    parseMusic(f[2], state);
    EXPECT_TRUE(upper(f[2]).ends_with("T210"));
    EXPECT_EQ(state.tempo, 210);
    EXPECT_EQ(upper(f[3]).rfind("O1", 0), 0u);
    for (std::size_t j = 3; j < f.size(); ++j) {
        parseMusic(f[j], state);
        EXPECT_EQ(state.tempo, 210);
    }
}

TEST(Songs, SongOneAlternatesStaccatoAndNormalAndEndsNormal) {
    std::string all;
    for (std::string_view f : songFragments(1)) all += upper(f);
    EXPECT_NE(all.find("MS"), std::string::npos);
    EXPECT_NE(all.find("MN"), std::string::npos);
    EXPECT_GT(all.rfind("MN"), all.rfind("MS"));
    // Each articulation command changes it: staccato and normal take turns.
    char last = 'N';
    for (std::size_t i = all.find('M'); i != std::string::npos; i = all.find('M', i + 1)) {
        const char mode = i + 1 < all.size() ? all[i + 1] : '\0';
        if (mode == 'B') continue;
        EXPECT_NE(mode, last) << "at " << all.substr(i, 12);
        last = mode;
    }
    MusicState state;
    playSong(1, state);
    EXPECT_DOUBLE_EQ(state.articulation, 7.0 / 8.0);
    // Every other song plays in normal articulation.
    for (int k = 2; k <= 7; ++k) {
        MusicState s;
        for (const Note& n : playSong(k, s)) {
            if (n.frequency > 0) {
                EXPECT_NEAR(n.sound / n.length(), 7.0 / 8.0, 1e-9);
            }
        }
    }
}

TEST(Songs, EachSongSoundsTheSameWhateverPlayedBefore) {
    for (int k = 1; k <= 7; ++k) {
        MusicState fresh;
        const auto alone = playSong(k, fresh);
        for (int before = 1; before <= 7; ++before) {
            MusicState state;
            playSong(before, state);
            const auto after = playSong(k, state);
            ASSERT_EQ(after.size(), alone.size());
            for (std::size_t i = 0; i < alone.size(); ++i) {
                EXPECT_EQ(after[i].frequency, alone[i].frequency) << k << " after " << before << " note " << i;
                EXPECT_EQ(after[i].sound, alone[i].sound) << k << " after " << before << " note " << i;
            }
        }
    }
}

TEST(Songs, LowerCaseFragmentsPlayExactlyAsUpperCase) {
    for (int k = 1; k <= 7; ++k) {
        MusicState a, b;
        for (std::string_view f : songFragments(k)) {
            std::string lower(f);
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto up = parseMusic(upper(f), a);
            auto low = parseMusic(lower, b);
            ASSERT_EQ(up.size(), low.size()) << f;
            for (std::size_t i = 0; i < up.size(); ++i) {
                EXPECT_EQ(up[i].frequency, low[i].frequency);
                EXPECT_EQ(up[i].sound, low[i].sound);
                EXPECT_EQ(up[i].silence, low[i].silence);
            }
        }
    }
}

TEST(Songs, EndWithTheirClosingRestsSilent) {
    struct Case {
        int song;
        std::vector<double> rests;  // seconds, in order
    };
    const Case cases[] = {
        {1, {1.0, 1.0}}, {2, {8.0 / 7, 8.0 / 7}}, {3, {2.0, 2.0}},         {4, {2.0, 2.0}},
        {5, {2.0, 2.0}}, {6, {12.0 / 7}},         {7, {2.0 / 3, 4.0 / 3}},
    };
    for (const Case& c : cases) {
        MusicState state;
        auto notes = playSong(c.song, state);
        ASSERT_GT(notes.size(), c.rests.size());
        for (std::size_t i = 0; i < c.rests.size(); ++i) {
            const Note& n = notes[notes.size() - c.rests.size() + i];
            EXPECT_EQ(n.frequency, 0) << c.song;
            EXPECT_NEAR(n.silence, c.rests[i], 1e-9) << c.song;
        }
        EXPECT_GT(notes[notes.size() - c.rests.size() - 1].frequency, 0) << c.song;
    }
}

}  // namespace
}  // namespace sv
