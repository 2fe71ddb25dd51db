// Exported videos, read back with FFmpeg's own tools: their streams, sizes,
// rates and lengths, their pictures against the headless dumps of the same
// run, and their sound against its --audio WAV.
#include "machine/png_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <tuple>

namespace sv {
namespace {

namespace fs = std::filesystem;

// Runs a command line (test paths have no blanks or quotes) in `dir`;
// returns its exit status.
int shell(const fs::path& dir, const std::string& command) {
    int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    while (pipe && std::fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

// ffprobe's key=value lines, one map per stream (0, 1) and the format (-1).
std::map<int, std::map<std::string, std::string>> probe(const std::string& file) {
    std::string text = output(
        "ffprobe -v error -show_entries stream=index,codec_name,pix_fmt,width,height,"
        "r_frame_rate,avg_frame_rate,nb_frames,sample_rate,channels,duration -show_entries format=duration '" +
        file + "'");
    std::map<int, std::map<std::string, std::string>> out;
    int current = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "[FORMAT]") current = -1;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "index") current = std::stoi(value);
        out[current][key] = value;
    }
    return out;
}

std::vector<std::int16_t> readWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<std::int16_t> out(static_cast<std::size_t>(info.frames * info.channels));
    sf_read_short(f, out.data(), static_cast<sf_count_t>(out.size()));
    sf_close(f);
    return out;
}

double seconds(const std::vector<std::int16_t>& samples) {
    return static_cast<double>(samples.size()) / Sound::SampleRate;
}

// The frame scaled back down to the screen's own pixels, sampling the
// middle of each block.
RgbImage shrink(const RgbImage& frame, int width, int height) {
    RgbImage out{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.pixels.push_back(frame.pixels[static_cast<std::size_t>(
                (2 * y + 1) * frame.height / (2 * height) * frame.width + (2 * x + 1) * frame.width / (2 * width))]);
    return out;
}

double psnr(const RgbImage& a, const RgbImage& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {16, 8, 0}) {
            double d =
                static_cast<double>((a.pixels[i] >> shift) & 0xFF) - static_cast<double>((b.pixels[i] >> shift) & 0xFF);
            sum += d * d;
        }
    double mse = sum / (3.0 * static_cast<double>(a.pixels.size()));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Where notes start: 1 ms windows whose peak crosses a quarter of the
// tone's amplitude after at least 3 ms below it.
std::vector<double> onsets(const std::vector<std::int16_t>& samples) {
    constexpr int Window = Sound::SampleRate / 1000;
    const int threshold = static_cast<int>(Sound::Amplitude * 32767 / 4);
    std::vector<double> out;
    int quiet = 3;
    for (std::size_t w = 0; (w + 1) * Window <= samples.size(); ++w) {
        int peak = 0;
        for (int i = 0; i < Window; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[w * Window + static_cast<std::size_t>(i)])));
        if (peak < threshold) {
            ++quiet;
        } else {
            if (quiet >= 3) out.push_back(static_cast<double>(w) / 1000);
            quiet = 0;
        }
    }
    return out;
}

// The example display and its skyline in a fresh folder.
void copyExample(const test::TempDir& dir) {
    fs::copy_file(test::testFile("fixtures/display_example.fir"), dir.path / "example.fir");
    fs::copy_file(test::testFile("fixtures/user_skyline.sky"), dir.path / "example.sky");
}

const std::string Program = std::string("'") + STARVELLO_BINARY + "' --headless ";

// The frame of `video` that ffmpeg gives for time `t`, seeking before the
// input (-ss ... -i) or after it.
std::optional<RgbImage> frameAt(const fs::path& dir, const std::string& video, double t, bool seekInput) {
    const std::string ss = "-ss " + std::to_string(t) + " ";
    const std::string command = "ffmpeg -v error " + (seekInput ? ss : "") + "-i " + video + " " +
                                (seekInput ? "" : ss) + "-frames:v 1 -y seek.png";
    if (shell(dir, command) != 0) return std::nullopt;
    return readPng((dir / "seek.png").string());
}

// The middle of a frame, without the bars of a 16:9 size.
RgbImage withoutBars(const RgbImage& frame) {
    const int picture = frame.height * 4 / 3, bar = (frame.width - picture) / 2;
    RgbImage out{picture, frame.height, {}};
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < picture; ++x)
            out.pixels.push_back(frame.pixels[static_cast<std::size_t>(y * frame.width + bar + x)]);
    return out;
}

double matches(const RgbImage& frame, const std::string& dumpFile) {
    auto dump = readPng(dumpFile);
    if (!dump) return 0;
    return psnr(shrink(withoutBars(frame), dump->width, dump->height), *dump);
}

double rms(std::span<const std::int16_t> samples) {
    double sum = 0;
    for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// One export of the whole run of the example display, read back three ways.
// One test, so the export runs once.
TEST(VideoExport, ReadBackItIsTheRunItRecorded) {
    test::TempDir dir;
    copyExample(dir);
    fs::create_directory(dir.path / "shots");
    // Shots in the middle of three long stills (the last one before the
    // menu), where a variable frame rate once made seeking land elsewhere.
    const double stills[] = {16.5, 28.5, 42.0};
    ASSERT_EQ(shell(dir.path, Program + "--show example --video-from start --keys '{at 16.5}{shot s0}{at 20}{shot mid}"
                                        "{at 28.5}{shot s1}{at 42}{shot s2}' --out shots"
                                        " --video example.mp4 --video-size 960x720 --audio example.wav 2>err.txt"),
              0)
        << test::readAll(dir.file("err.txt"));
    EXPECT_EQ(test::readAll(dir.file("err.txt")), "");  // no progress line off a terminal
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();

    {
        SCOPED_TRACE("streams: H.264 and AAC at a constant 60 frames a second, as long as the run");
        auto streams = probe(dir.file("example.mp4"));
        EXPECT_EQ(streams[0]["codec_name"], "h264");
        EXPECT_EQ(streams[0]["pix_fmt"], "yuv420p");
        EXPECT_EQ(streams[0]["width"], "960");
        EXPECT_EQ(streams[0]["height"], "720");
        EXPECT_EQ(streams[0]["r_frame_rate"], "60/1");
        EXPECT_EQ(streams[1]["codec_name"], "aac");
        EXPECT_EQ(streams[1]["sample_rate"], "48000");
        EXPECT_EQ(streams[1]["channels"], "1");
        const double run = seconds(readWav(dir.file("example.wav")));
        EXPECT_GT(run, 40);
        EXPECT_NEAR(std::stod(streams[0]["duration"]), run, 1.0 / 60);
        EXPECT_NEAR(std::stod(streams[1]["duration"]), run, 1.0 / 60);
        EXPECT_NEAR(std::stod(streams[-1]["duration"]), run, 1.0 / 60);
        // Every frame of the grid is there.
        EXPECT_NEAR(std::stod(streams[0]["nb_frames"]), run * 60, 1.0);
        const std::string average = streams[0]["avg_frame_rate"];  // "N/D"
        const auto slash = average.find('/');
        ASSERT_NE(slash, std::string::npos);
        EXPECT_NEAR(std::stod(average.substr(0, slash)) / std::stod(average.substr(slash + 1)), 60, 0.05);
    }
    {
        SCOPED_TRACE("pictures: a frame scaled back down is the dump of the same instant");
        // Mid-show at 20 s: frame 1200 of the grid. The last frame: the
        // post-show menu, as the final dump shows it.
        ASSERT_EQ(
            shell(dir.path, "ffmpeg -v error -i example.mp4 -vf 'fps=60,select=eq(n\\,1200)' -frames:v 1 -y mid.png"),
            0);
        ASSERT_EQ(shell(dir.path, "ffmpeg -v error -sseof -0.5 -i example.mp4 -update 1 -y last.png"), 0);
        for (auto [frameName, dumpName] : {std::pair{"mid.png", "shots/mid.png"}, {"last.png", "shots/final.png"}}) {
            auto frame = readPng(dir.file(frameName));
            ASSERT_TRUE(frame) << frameName;
            ASSERT_EQ(frame->width, 960);
            EXPECT_GE(matches(*frame, dir.file(dumpName)), 35) << frameName;
        }
        for (std::size_t i = 0; i < std::size(stills); ++i)
            for (bool seekInput : {true, false}) {
                auto frame = frameAt(dir.path, "example.mp4", stills[i], seekInput);
                ASSERT_TRUE(frame);
                EXPECT_GE(matches(*frame, dir.file("shots/s" + std::to_string(i) + ".png")), 35)
                    << "-ss " << stills[i] << (seekInput ? " before -i" : " after -i");
            }
    }
    {
        SCOPED_TRACE("sound: the WAV of the same run, note for note");
        ASSERT_EQ(shell(dir.path, "ffmpeg -v error -i example.mp4 -vn -ac 1 -ar 48000 -c:a pcm_s16le -y decoded.wav"),
                  0);
        auto wav = onsets(readWav(dir.file("example.wav")));
        auto decoded = onsets(readWav(dir.file("decoded.wav")));
        ASSERT_GT(wav.size(), 20u);
        EXPECT_EQ(decoded.size(), wav.size());
        std::size_t j = 0;
        for (double t : wav) {
            while (j < decoded.size() && decoded[j] < t - 0.010) ++j;
            ASSERT_LT(j, decoded.size()) << "no onset near " << t;
            EXPECT_NEAR(decoded[j], t, 0.010);
        }
    }
}

// The video of a show, as --show makes it by default: from the scene to 2 s
// after the last firework, with a chapter per routine and the sound faded
// out; here 16:9, with a poster.
TEST(VideoExport, AShowsVideoHoldsTheShowWithItsChaptersAndPoster) {
    test::TempDir dir;
    copyExample(dir);
    fs::create_directory(dir.path / "shots");
    ASSERT_EQ(shell(dir.path, Program + "--show example --keys '{at 0}{shot first}{at 10}{shot ten}' --out shots"
                                        " --video show.mp4 --video-size 640x360 --poster poster.png --audio show.wav"),
              0);
    auto streams = probe(dir.file("show.mp4"));
    ASSERT_EQ(streams[0]["width"], "640");
    ASSERT_EQ(streams[0]["height"], "360");
    const double length = std::stod(streams[-1]["duration"]);
    const double run = seconds(readWav(dir.file("show.wav")));
    EXPECT_LT(length, run - 8);  // no title, menu or questions

    // The end: the scene as the last firework left it, 2 s on. A second run
    // (deterministic) takes the dump of that instant.
    const double last = std::floor(length * 60 - 1) / 60;
    ASSERT_EQ(
        shell(dir.path, Program + "--show example --keys '{at " + std::to_string(last) + "}{shot last}' --out shots"),
        0);
    {
        SCOPED_TRACE("the first frame is the scene, the last the skyline after the last firework; bars around");
        ASSERT_EQ(shell(dir.path, "ffmpeg -v error -i show.mp4 -frames:v 1 -y first.png"), 0);
        ASSERT_EQ(shell(dir.path, "ffmpeg -v error -sseof -0.3 -i show.mp4 -update 1 -y last.png"), 0);
        auto first = readPng(dir.file("first.png"));
        auto end = readPng(dir.file("last.png"));
        ASSERT_TRUE(first && end);
        EXPECT_GE(matches(*first, dir.file("shots/first.png")), 35);
        EXPECT_GE(matches(*end, dir.file("shots/last.png")), 35);
        EXPECT_LT(matches(*end, dir.file("shots/final.png")), 20);  // not the menu after the show
        auto ten = frameAt(dir.path, "show.mp4", 10, true);
        ASSERT_TRUE(ten);
        EXPECT_GE(matches(*ten, dir.file("shots/ten.png")), 35);  // {at S} counts from the video's start
        for (const RgbImage* frame : {&*first, &*end})
            for (int y : {0, 180, 359})
                for (int x : {0, 79, 560, 639}) {
                    const std::uint32_t p = frame->pixels[static_cast<std::size_t>(y * 640 + x)];
                    EXPECT_LE(std::max({p >> 16, (p >> 8) & 0xFF, p & 0xFF}), 8u) << "bar at " << x << "," << y;
                }
    }
    {
        SCOPED_TRACE("chapters: an opening, then one per routine, named and timed as the routines");
        const std::string text = output("ffprobe -v error -show_chapters -of csv=p=0 '" + dir.file("show.mp4") + "'");
        std::vector<std::tuple<double, double, std::string>> chapters;  // start, end, title
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // id,time_base,start,start_time,end,end_time,title
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
            ASSERT_EQ(fields.size(), 7u) << line;
            chapters.emplace_back(std::stod(fields[3]), std::stod(fields[5]), fields[6]);
        }
        ASSERT_EQ(chapters.size(), 4u) << text;
        const char* titles[] = {"Opening", "1 Single Small Burst", "9 Multiple Small Bursts", "13 Flag Routine"};
        for (std::size_t i = 0; i < chapters.size(); ++i) EXPECT_EQ(std::get<2>(chapters[i]), titles[i]);
        EXPECT_EQ(std::get<0>(chapters[0]), 0);
        // The show holds each routine to its tool's seconds.
        EXPECT_NEAR(std::get<0>(chapters[2]) - std::get<0>(chapters[1]), 4.8, 1.0 / 60 + 1e-6);
        EXPECT_NEAR(std::get<0>(chapters[3]) - std::get<0>(chapters[2]), 8.8, 1.0 / 60 + 1e-6);
        for (std::size_t i = 0; i + 1 < chapters.size(); ++i)
            EXPECT_EQ(std::get<1>(chapters[i]), std::get<0>(chapters[i + 1]));
        EXPECT_NEAR(std::get<1>(chapters.back()), length, 1.0 / 60);
    }
    {
        SCOPED_TRACE("the poster: the busiest moment, at the video's size");
        auto poster = readPng(dir.file("poster.png"));
        ASSERT_TRUE(poster);
        EXPECT_EQ(poster->width, 640);
        EXPECT_EQ(poster->height, 360);
        auto lit = [](const RgbImage& image) {
            return std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) {
                return std::max({p >> 16, (p >> 8) & 0xFF, p & 0xFF}) > 40;
            });
        };
        for (const char* name : {"shots/first.png", "shots/ten.png", "shots/last.png"}) {
            auto dump = readPng(dir.file(name));
            ASSERT_TRUE(dump);
            // The dump is 320 x 200; the poster shows each pixel 1.8 x 1.8.
            EXPECT_GE(static_cast<double>(lit(*poster)), static_cast<double>(lit(*dump)) * 480 * 360 / 64000 * 0.95)
                << name;
        }
    }
    {
        SCOPED_TRACE("sound: the run's from the same start, fading out over the last 2 s");
        ASSERT_EQ(shell(dir.path, "ffmpeg -v error -i show.mp4 -vn -ac 1 -ar 48000 -c:a pcm_s16le -y decoded.wav"), 0);
        auto wav = readWav(dir.file("show.wav"));
        auto decoded = readWav(dir.file("decoded.wav"));
        auto wavOnsets = onsets(wav), decodedOnsets = onsets(decoded);
        ASSERT_GT(decodedOnsets.size(), 10u);
        // The video's start in the run: the shift that lines its notes up
        // with the WAV's.
        auto near = [&](double t) {
            auto it = std::lower_bound(wavOnsets.begin(), wavOnsets.end(), t - 0.010);
            return it != wavOnsets.end() && *it <= t + 0.010;
        };
        double offset = -1;
        long best = -1;
        for (double w : wavOnsets) {
            long hits = std::count_if(decodedOnsets.begin(), decodedOnsets.end(),
                                      [&](double t) { return t > length - 2 || near(t + w - decodedOnsets[0]); });
            if (hits > best) best = hits, offset = w - decodedOnsets[0];
        }
        EXPECT_EQ(best, static_cast<long>(decodedOnsets.size()));
        ASSERT_GT(offset, 5);
        EXPECT_NEAR(std::fmod(offset * 60 + 0.5, 1.0), 0.5, 0.06);  // on the grid, within a millisecond
        std::size_t j = 0;
        for (double t : decodedOnsets) {
            if (t > length - 2) break;  // fading
            while (j < wavOnsets.size() && wavOnsets[j] < t + offset - 0.010) ++j;
            ASSERT_LT(j, wavOnsets.size());
            EXPECT_NEAR(wavOnsets[j] - offset, t, 0.010);
        }
        const auto at = [](double t) { return static_cast<std::size_t>(t * Sound::SampleRate); };
        const auto tail = std::span(decoded).subspan(at(length - 0.5), at(0.4));
        const auto before = std::span(wav).subspan(at(offset + length - 0.5), at(0.4));
        ASSERT_GT(rms(before), 1000);  // the music still plays there
        EXPECT_LT(rms(tail), rms(before) * 0.3);
    }
}

TEST(VideoExportRuns, WebmHasVp9AndOpusAndAShowOfTheDemoEndsBeforeTheMainMenu) {
    test::TempDir dir;
    copyExample(dir);
    // --max-seconds cuts the run short (status 3); the video holds what ran,
    // and says so.
    EXPECT_EQ(shell(dir.path, Program + "--show example --video-from start --max-seconds 12 --video short.webm"
                                        " --video-size 320x240 --audio short.wav 2>err.txt"),
              3);
    EXPECT_NE(test::readAll(dir.file("err.txt")).find("the video short.webm was cut short by --max-seconds"),
              std::string::npos);
    auto webm = probe(dir.file("short.webm"));
    EXPECT_EQ(webm[0]["codec_name"], "vp9");
    EXPECT_EQ(webm[0]["width"], "320");
    EXPECT_EQ(webm[1]["codec_name"], "opus");
    EXPECT_NEAR(std::stod(webm[-1]["duration"]), seconds(readWav(dir.file("short.wav"))), 1.0 / 60);

    fs::create_directory(dir.path / "out");
    ASSERT_EQ(shell(dir.path, Program + "--show demo --video demo.mp4 --video-size 320x240 --audio demo.wav --out out"),
              0);
    EXPECT_NE(test::readAll(dir.file("out/final.txt")).find("(c) construct your own display"), std::string::npos);
    auto demo = probe(dir.file("demo.mp4"));
    const double run = seconds(readWav(dir.file("demo.wav")));
    EXPECT_GT(run, 175);
    const double length = std::stod(demo[0]["duration"]);
    EXPECT_LT(length, run - 5);
    EXPECT_GT(length, 165);
    EXPECT_NEAR(std::stod(demo[1]["duration"]), length, 0.03);
    ASSERT_EQ(shell(dir.path, "ffmpeg -v error -sseof -0.3 -i demo.mp4 -update 1 -y last.png"), 0);
    EXPECT_LT(matches(*readPng(dir.file("last.png")), dir.file("out/final.png")), 20);
}

}  // namespace
}  // namespace sv
