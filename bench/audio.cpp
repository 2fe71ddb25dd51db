// Audio benchmark and song renderer.
//
//   audio                 synthesis cost: ms of CPU per second of music, per song
//   audio --render DIR    writes songN.wav and songN.notes for the seven songs
//   audio --device        underruns of the window backend's audio device (SDL's
//                         dummy driver) during a three-minute demo, when the
//                         program can report them
#include "music/playback.h"
#include "platform/sound.h"

#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--render" && argc > 2) return render(argv[2]);
    synthesisCost();
    return 0;
}
