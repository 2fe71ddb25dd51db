// Audio benchmark and song renderer.
//
//   audio                 synthesis cost: ms of CPU per second of music, per song
//   audio --render DIR    writes songN.wav and songN.notes for the seven songs
//   audio --device        underruns of the window backend's audio device (SDL's
//                         dummy driver) during a three-minute demo, when the
//                         program can report them
#include "machine/sound.h"
#include "music/playback.h"
#include "music/songs.h"

#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sv::Note;
using sv::Sound;

// Queues a whole song from time 0 and returns when it ends.
double queueSong(Sound& sound, int song) {
    for (std::string_view f : sv::songFragments(song)) sound.enqueue(sound.parse(f), 0.0);
    return sound.queueEnd();
}

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void synthesisCost() {
    std::printf("%-6s %10s %12s %14s\n", "song", "music s", "cpu ms", "ms per music s");
    double allMusic = 0, allCpu = 0;
    for (int song = 1; song <= 7; ++song) {
        Sound sound;
        const double end = queueSong(sound, song);
        std::vector<std::int16_t> block(960);  // 20 ms, as a device would ask
        const auto samples = static_cast<std::int64_t>(end * Sound::SampleRate);
        const double t0 = cpuSeconds();
        for (std::int64_t at = 0; at < samples; at += static_cast<std::int64_t>(block.size())) {
            sound.render(at, block);
            sound.advance(static_cast<double>(at) / Sound::SampleRate);
        }
        const double cpu = cpuSeconds() - t0;
        allMusic += end;
        allCpu += cpu;
        std::printf("%-6d %10.1f %12.2f %14.4f\n", song, end, cpu * 1000, cpu * 1000 / end);
    }
    std::printf("%-6s %10.1f %12.2f %14.4f\n", "all", allMusic, allCpu * 1000, allCpu * 1000 / allMusic);
}

int render(const std::string& dir) {
    for (int song = 1; song <= 7; ++song) {
        Sound sound;
        const std::string base = dir + "/song" + std::to_string(song);
        FILE* notes = std::fopen((base + ".notes").c_str(), "w");
        if (!notes) {
            std::fprintf(stderr, "audio: cannot write %s.notes\n", base.c_str());
            return 1;
        }
        sound.onNote = [notes](double start, const Note& n) {
            std::fprintf(notes, "%.6f %.3f %.6f %.6f\n", start, n.frequency, n.sound, n.silence);
        };
        const double end = queueSong(sound, song);
        std::fclose(notes);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(end * Sound::SampleRate));
        sound.render(0, samples);
        SF_INFO info{};
        info.samplerate = Sound::SampleRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* wav = sf_open((base + ".wav").c_str(), SFM_WRITE, &info);
        if (!wav) {
            std::fprintf(stderr, "audio: cannot write %s.wav\n", base.c_str());
            return 1;
        }
        sf_write_short(wav, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(wav);
        std::printf("song %d: %.2f s -> %s.wav\n", song, end, base.c_str());
    }
    return 0;
}

// A stretch of sound or of silence, in samples.
struct Part {
    std::int64_t sound = 0;
    std::int64_t silence = 0;
};

// The sounding parts of the demo's music as the notation gives them: each
// note's sound, then the silence up to the next sounding note.
std::vector<Part> expectedParts() {
    sv::MusicState state;
    std::vector<Part> parts;
    double t = 0, soundStart = 0, soundEnd = 0;
    bool any = false;
    for (int song : {1, 2})
        for (std::string_view f : sv::songFragments(song))
            for (const Note& n : sv::parseMusic(f, state)) {
                if (n.frequency > 0) {
                    if (any) parts.back().silence = std::llround((t - soundEnd) * Sound::SampleRate);
                    soundStart = t;
                    soundEnd = t + n.sound;
                    parts.push_back({std::llround((soundEnd - soundStart) * Sound::SampleRate), 0});
                    any = true;
                }
                t += n.length();
            }
    return parts;
}

// The sounding parts of a recording: runs of samples, split where at least
// `gap` samples in a row are exactly zero.
std::vector<Part> heardParts(const std::vector<std::int16_t>& s, std::int64_t gap = 8) {
    std::vector<Part> parts;
    std::int64_t i = 0;
    const auto n = static_cast<std::int64_t>(s.size());
    while (i < n && s[static_cast<std::size_t>(i)] == 0) ++i;
    while (i < n) {
        std::int64_t start = i, lastSound = i;
        while (i < n && (s[static_cast<std::size_t>(i)] != 0 || i - lastSound < gap)) {
            if (s[static_cast<std::size_t>(i)] != 0) lastSound = i;
            ++i;
        }
        std::int64_t next = lastSound + 1;
        while (next < n && s[static_cast<std::size_t>(next)] == 0) ++next;
        parts.push_back({lastSound + 1 - start, next < n ? next - lastSound - 1 : 0});
        i = next;
    }
    return parts;
}

int device(double seconds) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/starvello-audio-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("audio: mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string script = fs::path(__FILE__).parent_path() / "audio_device.sh";
    const std::string secs = std::to_string(static_cast<int>(seconds));
    std::vector<std::string> args = {"bash", script, STARVELLO_BINARY, dir, secs};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::printf("running the demo in a window for %s s (SDL disk audio driver) ...\n", secs.c_str());
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "bash", nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("audio: bash");
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("device run failed or skipped (status %d); files in %s\n", WEXITSTATUS(status), dir.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 2 ? 0 : 1;
    }
    std::ifstream in(dir + "/device.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);

    const auto expected = expectedParts();
    const auto heard = heardParts(samples);
    // Walk both lists: a sounding part cut by an underrun comes out as two
    // shorter ones (or one stretched by inserted silence).
    constexpr std::int64_t Slack = 4;
    std::size_t e = 0, h = 0;
    int compared = 0, cut = 0, longer = 0, shorter = 0;
    while (e + 1 < expected.size() && h + 1 < heard.size()) {
        Part got = heard[h];
        // Silence inserted inside a sounding part (the device ran dry) splits
        // it in two.
        bool split = false;
        while (got.sound + Slack < expected[e].sound && h + 1 < heard.size() &&
               got.sound + got.silence < expected[e].sound) {
            split = true;
            ++h;
            got.sound += got.silence + heard[h].sound;
            got.silence = heard[h].silence;
        }
        const std::int64_t total = got.sound + got.silence, want = expected[e].sound + expected[e].silence;
        if (std::getenv("KEEP") && compared < 40)
            std::printf("  note %zu: want %lld+%lld heard %lld+%lld\n", e, static_cast<long long>(expected[e].sound),
                        static_cast<long long>(expected[e].silence), static_cast<long long>(got.sound),
                        static_cast<long long>(got.silence));
        if (split)
            ++cut;
        else if (total > want + Slack)
            ++longer;  // silence inserted between notes
        else if (total + Slack < want)
            ++shorter;  // samples skipped
        ++compared;
        ++e;
        ++h;
    }
    std::printf("recorded %.1f s of device output; %zu sounding parts heard\n",
                static_cast<double>(samples.size()) / Sound::SampleRate, heard.size());
    std::printf(
        "compared %d notes with the notation: %d cut by inserted silence, %d followed by inserted "
        "silence, %d shortened by skipped samples; underruns: %d\n",
        compared, cut, longer, shorter, cut + longer);
    if (std::getenv("KEEP"))
        std::printf("kept %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--render" && argc > 2) return render(argv[2]);
    if (mode == "--device") return device(argc > 2 ? std::atof(argv[2]) : 180);
    synthesisCost();
    return 0;
}
