// The export in segments: how the frames are shared among workers, and the
// joined video against the single encoder's of the same show: the same
// streams, chapters and sound, pictures as good, and every cut a place a
// player can seek to.
#include "machine/png_file.h"
#include "machine/screen.h"
#include "machine/sound.h"
#include "tests/support/test_support.h"
#include "video/segments.h"
#include "video/video_picture.h"
#include "video/video_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <sstream>

namespace sv {
namespace {

namespace fs = std::filesystem;

// Every frame in one stretch, in order, none shorter than a second.
void expectStretchesCover(const SegmentPlan& plan, std::int64_t frames) {
    ASSERT_GE(plan.stretches(), plan.workers);
    EXPECT_EQ(plan.starts.front(), 0);
    EXPECT_EQ(plan.end(plan.stretches() - 1, frames), frames);
    for (int k = 0; k < plan.stretches(); ++k)
        EXPECT_GE(plan.end(k, frames) - plan.starts[static_cast<std::size_t>(k)], MinPieceFrames) << k;
}

using Work = std::function<double(std::int64_t)>;

double workOf(const SegmentPlan& plan, int k, std::int64_t frames, const Work& work) {
    double sum = 0;
    for (std::int64_t f = plan.starts[static_cast<std::size_t>(k)]; f < plan.end(k, frames); ++f) sum += work(f);
    return sum;
}

// When the last worker ends if each takes the next stretch as soon as it is
// free, at the speeds given (work a second), with `work` a frame.
double lastEnd(const SegmentPlan& plan, std::int64_t frames, std::span<const double> speeds, const Work& work) {
    std::vector<double> ends(speeds.size(), 0.0);
    for (int k = 0; k < plan.stretches(); ++k) {
        const auto free = std::min_element(ends.begin(), ends.end());
        *free += workOf(plan, k, frames, work) / speeds[static_cast<std::size_t>(free - ends.begin())];
    }
    return *std::max_element(ends.begin(), ends.end());
}

TEST(VideoSegments, TheFramesAreSharedAmongTheWorkersNoStretchTooShort) {
    struct Case {
        std::int64_t frames;
        int cores, workers;
        int planned, threads;
    } cases[] = {
        {10479, 15, 0, 15, 1},  // the demo's show on 15 cores: a worker a core
        {10479, 16, 0, 16, 1},
        {10479, 4, 0, 4, 1},
        {10479, 15, 4, 4, 3},  // as asked
        {10479, 15, 1, 1, 15},
        {2 * MinStretchFrames, 15, 0, 2, 7},  // a short show: no worker for less than the least
        {MinStretchFrames - 1, 15, 8, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.cores) + " cores");
        SegmentPlan plan = planSegments(c.frames, c.cores, c.workers);
        ASSERT_EQ(plan.workers, c.planned);
        EXPECT_EQ(plan.threads, c.threads);
        expectStretchesCover(plan, c.frames);
        if (plan.workers == 1) {
            EXPECT_EQ(plan.stretches(), 1);
        }
    }
}

// The stretches get shorter towards the end, so that workers on cores 10 %
// apart still end together: the last soon after an even share of the work,
// far sooner than with a stretch a worker. With the run's changes the
// stretches are measured in the encoder's work, not in frames: the same
// with a busy half and a still half.
TEST(VideoSegments, WorkersOfUnevenSpeedsEndTogether) {
    const std::int64_t frames = 4 * 10479;  // long enough for stretches a second long to be short
    std::vector<float> halves(static_cast<std::size_t>(frames), 0.0f);
    for (std::size_t i = 0; i < halves.size() / 2; ++i) halves[i] = 0.1f;  // a new picture every frame
    const Work busyHalf = [&](std::int64_t f) { return f < frames / 2 ? 1.5 : 0.02; };
    const std::vector<float> busy(static_cast<std::size_t>(frames), 0.1f);
    const Work even = [](std::int64_t) { return 1.5; };
    for (int workers : {4, 15}) {
        std::vector<double> speeds;
        for (int k = 0; k < workers; ++k) speeds.push_back(1.1 - 0.2 * k / (workers - 1));
        const double speed = std::accumulate(speeds.begin(), speeds.end(), 0.0);
        for (const auto& [changes, work] :
             {std::pair{std::span<const float>(halves), busyHalf}, std::pair{std::span<const float>(busy), even}}) {
            SCOPED_TRACE(std::to_string(workers) + " workers" + (work(frames - 1) < 1 ? ", a still half" : ""));
            double total = 0;
            for (std::int64_t f = 0; f < frames; ++f) total += work(f);
            const SegmentPlan plan = planSegments(frames, workers, 0, changes);
            ASSERT_EQ(plan.workers, workers);
            expectStretchesCover(plan, frames);
            const double ideal = total / speed, last = lastEnd(plan, frames, speeds, work);
            EXPECT_LT(last, 1.04 * ideal);
            SegmentPlan one = plan;  // a stretch a worker, of even work
            one.starts = {0};
            double done = 0;
            for (std::int64_t f = 0; f < frames && one.stretches() < workers; ++f) {
                done += work(f);
                if (done >= one.stretches() * total / workers) one.starts.push_back(f + 1);
            }
            EXPECT_LT(last - ideal, (lastEnd(one, frames, speeds, work) - ideal) / 2);
            // The last stretches are much shorter than the first ones.
            EXPECT_LT(workOf(plan, plan.stretches() - 1, frames, work), workOf(plan, 0, frames, work) / 4);
        }
    }
}

// The workers an export starts by default, by its memory: together at most
// half what is available and 2 GiB, at least one.
TEST(VideoSegments, TheMemoryLimitsTheWorkers) {
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    const VideoSize hd{1600, 1200}, uhd{3840, 2160};
    struct Case {
        VideoSize size;
        std::int64_t available;
        int workers;
    } cases[] = {
        {hd, 20 * GiB, 24},                     // 2 GiB of 89 MB workers: more than 15 cores
        {uhd, 20 * GiB, 9},                     // a 24 GB machine at 4K
        {uhd, 3 * GiB, 7},                      // a 4 GB one
        {uhd, GiB, 2},      {uhd, GiB / 8, 1},  // too little for two: one encoder
        {hd, 0, 0},                             // not known: the cores decide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + ", " +
                     std::to_string(c.available >> 20) + " MiB");
        EXPECT_EQ(workersForMemory(c.size, c.available), c.workers);
        if (c.workers > 0) {
            EXPECT_LE(workerMemory(c.size) * c.workers,
                      std::max(workerMemory(c.size), std::min(c.available / 2, 2 * GiB)));
            EXPECT_EQ(planSegments(10479, 15, 0, {}, c.workers).workers, std::min(15, c.workers));
        }
    }
    EXPECT_EQ(planSegments(10479, 15, 4, {}, 2).workers, 4);  // as asked
}

// Runs a command line (test paths have no blanks or quotes) in `dir`.
int shell(const fs::path& dir, const std::string& command) {
    int status = std::system(("cd '" + dir.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output(const fs::path& dir, const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("cd '" + dir.string() + "' && " + command).c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    while (pipe && std::fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

// Parts written by the writer itself, as workers write them: each frame's
// packet comes from whichever part holds its stretch (a worker that took no
// stretch has nothing to add, and is not joined), and a stretch no part holds
// is an error, not a shorter video.
TEST(VideoSegments, TheJoinTakesEachFrameFromThePartThatHoldsIt) {
    test::TempDir dir;
    constexpr std::int64_t Frames = 240;
    auto write = [&](const std::string& file, std::vector<FrameStretch> stretches, bool sound) {
        VideoSettings settings;
        settings.path = dir.file("video.mp4");
        settings.size = {320, 240};
        settings.to = Frames;
        settings.threads = 1;
        std::size_t next = 0;
        settings.part = VideoPart{dir.file(file), sound, [&]() -> std::optional<FrameStretch> {
                                      if (next == stretches.size()) return std::nullopt;
                                      return stretches[next++];
                                  }};
        VideoWriter writer(settings);
        Screen screen;
        screen.graphicsMode();
        const std::vector<std::int16_t> silence(Sound::SampleRate / RunRecorder::FramesPerSecond, 0);
        for (std::int64_t n = 0; n < Frames; ++n) {
            if (n % 7 == 0) screen.line(0, static_cast<double>(n % 200), 319, 199, static_cast<int>(n % 3) + 1);
            writer.frame(n, screen);
            writer.audio(silence);
        }
        writer.end(static_cast<double>(Frames) / RunRecorder::FramesPerSecond, screen);
        writer.finish();
    };
    write("a.mkv", {{0, 60}, {120, 180}}, false);
    write("b.mkv", {{60, 120}, {180, Frames}}, false);
    write("none.mkv", {}, false);
    write("sound.mp4", {}, true);
    JoinSettings join;
    join.name = "video.mp4";
    join.output = dir.file("joined.mp4");
    join.frames = Frames;
    const std::vector<std::string> parts{dir.file("a.mkv"), dir.file("b.mkv")};
    joinParts(join, parts, dir.file("sound.mp4"));
    EXPECT_EQ(output(dir.path,
                     "ffprobe -v error -select_streams v -count_packets -show_entries "
                     "stream=nb_read_packets -of csv=p=0 joined.mp4"),
              std::to_string(Frames) + "\n");
    EXPECT_EQ(output(dir.path, "ffmpeg -v error -i joined.mp4 -f null - 2>&1"), "");
    // Without the part that holds [60, 120) and [180, 240).
    join.output = dir.file("short.mp4");
    const std::vector<std::string> missing{dir.file("a.mkv")};
    try {
        joinParts(join, missing, dir.file("sound.mp4"));
        ADD_FAILURE() << "a join without every frame";
    } catch (const VideoError& e) {
        EXPECT_NE(std::string(e.what()).find("a part does not hold the frames it should"), std::string::npos)
            << e.what();
    }
}

const std::string Program = std::string("'") + STARVELLO_BINARY + "' --headless ";
constexpr VideoSize Size{640, 480};

// The frame ffmpeg gives for `t`, seeking before the input or after it, as
// YUV 4:2:0 planes one after the other.
std::string decodedAt(const fs::path& dir, const std::string& video, double t, bool seekInput) {
    const std::string ss = "-ss " + std::to_string(t) + " ";
    if (shell(dir, "ffmpeg -v error " + (seekInput ? ss : "") + "-i " + video + " " + (seekInput ? "" : ss) +
                       "-frames:v 1 -f rawvideo -pix_fmt yuv420p -y frame.yuv") != 0)
        return {};
    return test::readAll((dir / "frame.yuv").string());
}

// The dump converted as the export converts each picture: what the frame
// would be without loss.
std::string converted(const std::string& dumpFile) {
    auto dump = readPng(dumpFile);
    if (!dump) return {};
    const std::size_t luma = static_cast<std::size_t>(Size.width * Size.height);
    std::string planes(luma * 3 / 2, '\0');
    auto* data = reinterpret_cast<std::uint8_t*>(planes.data());
    PictureConverter convert(Size);
    convert(*dump, {{data, luma},
                    {data + luma, luma / 4},
                    {data + luma * 5 / 4, luma / 4},
                    Size.width,
                    Size.width / 2,
                    Size.width / 2});
    return planes;
}

double psnr(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// One single-encoder export and one in three segments of the same show,
// compared. One test, so each export runs once.
TEST(VideoSegments, TheJoinedVideoIsTheSingleEncodersAndSeeksRightAtEveryCut) {
    test::TempDir dir;
    fs::copy_file(test::testFile("fixtures/display_example.fir"), dir.path / "example.fir");
    fs::copy_file(test::testFile("fixtures/user_skyline.sky"), dir.path / "example.sky");
    const std::string size = " --video-size " + std::to_string(Size.width) + "x" + std::to_string(Size.height);
    for (const char* format : {"mp4", "webm"}) {
        SCOPED_TRACE(format);
        const std::string single = std::string("single.") + format, joined = std::string("joined.") + format;
        ASSERT_EQ(shell(dir.path, Program + "--show example --video " + single + size + " --video-workers 1"), 0);
        ASSERT_EQ(shell(dir.path, Program + "--show example --video " + joined + size + " --video-workers 3"), 0);
        for (const auto& entry : fs::directory_iterator(dir.path))
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();

        // The same streams, frame for frame, the same chapters, the same
        // sound sample for sample.
        const std::string probe = "ffprobe -v error -of compact -show_entries ";
        for (const char* what : {"stream=codec_name,profile,width,height,pix_fmt,color_range,color_space,"
                                 "color_primaries,color_transfer,r_frame_rate,nb_frames:stream_tags= -select_streams v",
                                 "stream=codec_name,profile,sample_rate,channels,nb_frames:stream_tags= "
                                 "-select_streams a",
                                 "chapter=start_time,end_time:chapter_tags=title"})
            EXPECT_EQ(output(dir.path, probe + what + " " + joined), output(dir.path, probe + what + " " + single));
        const std::string sound = "ffmpeg -v error -i ";
        EXPECT_EQ(output(dir.path, sound + joined + " -map 0:a -f md5 -"),
                  output(dir.path, sound + single + " -map 0:a -f md5 -"));
        const double singleBytes = static_cast<double>(fs::file_size(dir.path / single));
        EXPECT_NEAR(static_cast<double>(fs::file_size(dir.path / joined)) / singleBytes, 1, 0.1);

        const std::int64_t frames = std::stoll(output(dir.path,
                                                      "ffprobe -v error -select_streams v -count_packets -show_entries "
                                                      "stream=nb_read_packets -of csv=p=0 " +
                                                          joined));
        fs::create_directories(dir.path / "shots");
        {
            SCOPED_TRACE("pictures: as good as the single encoder's, over every 15th frame");
            std::string keys;
            for (std::int64_t n = 0; n < frames; n += 15)  // every quarter second: exact times
                keys += "{at " + std::to_string(static_cast<double>(n) / 60) + "}{shot q" + std::to_string(n) + "}";
            ASSERT_EQ(shell(dir.path, Program + "--show example --keys '" + keys + "' --out shots"), 0);
            double sums[2] = {0, 0};
            int counted = 0;
            for (int v = 0; v < 2; ++v) {
                ASSERT_EQ(shell(dir.path, "ffmpeg -v error -i " + (v ? joined : single) +
                                              " -vf 'select=not(mod(n\\,15))' -fps_mode passthrough -f rawvideo "
                                              "-pix_fmt yuv420p -y sample.yuv"),
                          0);
                const std::string decoded = test::readAll(dir.file("sample.yuv"));
                const std::size_t frameBytes = static_cast<std::size_t>(Size.width * Size.height * 3 / 2);
                ASSERT_EQ(decoded.size(), static_cast<std::size_t>((frames + 14) / 15) * frameBytes);
                counted = 0;
                for (std::int64_t n = 0; n < frames; n += 15, ++counted)
                    sums[v] += psnr(decoded.substr(static_cast<std::size_t>(counted) * frameBytes, frameBytes),
                                    converted(dir.file("shots/q" + std::to_string(n) + ".png")));
            }
            const double singleDb = sums[0] / counted, joinedDb = sums[1] / counted;
            std::printf("%s: PSNR against the dumps over %d frames: single %.2f dB, joined %.2f dB\n", format, counted,
                        singleDb, joinedDb);
            EXPECT_GT(singleDb, 40);
            EXPECT_GE(joinedDb, singleDb - 0.2);
        }
        {
            SCOPED_TRACE(
                "seeking: at every key frame (each cut is one) and just before it, the picture of that "
                "instant");
            // The cuts fall where the work is shared (planSegments with the
            // run's changes): the key frames say where.
            std::istringstream packets(
                output(dir.path,
                       "ffprobe -v error -select_streams v -show_entries packet=pts_time,flags -of csv=p=0 " + joined));
            std::vector<std::int64_t> keyFrames;
            for (std::string line; std::getline(packets, line);)
                if (line.find(",K") != std::string::npos && std::stod(line) > 0)
                    keyFrames.push_back(std::llround(std::stod(line) * 60));
            ASSERT_GE(keyFrames.size(), 2u);  // at least the two cuts
            std::vector<double> times;
            std::string keys;
            for (std::int64_t key : keyFrames)
                for (std::int64_t frame : {key - 1, key}) {
                    times.push_back(static_cast<double>(frame) / 60);
                    keys += "{at " + std::to_string(times.back()) + "}{shot c" + std::to_string(times.size() - 1) + "}";
                }
            ASSERT_EQ(shell(dir.path, Program + "--show example --keys '" + keys + "' --out shots"), 0);
            for (std::size_t i = 0; i < times.size(); ++i) {
                const std::string source = converted(dir.file("shots/c" + std::to_string(i) + ".png"));
                ASSERT_FALSE(source.empty());
                for (bool seekInput : {true, false})
                    EXPECT_GE(psnr(decodedAt(dir.path, joined, times[i], seekInput), source), 40)
                        << "-ss " << times[i] << (seekInput ? " before -i" : " after -i");
            }
        }
    }
}

}  // namespace
}  // namespace sv
