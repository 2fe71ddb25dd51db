// Video export benchmark: the demo with its music exported as the program
// exports it (--headless --show demo --video), and beside it the limit: the
// ffmpeg program encoding the same pictures with the same settings, fed raw
// through a pipe as fast as it takes them. Then the program itself, with one
// encoder and in segments at once (--video-workers), side by side: speed as
// a multiple of real time, size, and PSNR against the pictures themselves.
//
//   video [--size WxH] [--threads N,M,...] [--format mp4|webm] [--keep DIR]
//         [--workers N,M,...] [--no-psnr]
//
// Threads 0 means every core, workers 0 as many as the program chooses.
// Prints one row per thread count, then one per worker count.
#include "app/show_plan.h"
#include "app/show_script.h"
#include "hosts/headless/headless.h"
#include "machine/machine.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"
#include "video/video_picture.h"
#include "video/video_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Runs the demo as --show demo does, recording into `recorder`; returns the
// run's virtual length.
double runDemo(sv::RunRecorder* recorder) {
    sv::DiskFiles files(".");
    auto state = std::make_unique<sv::State>();
    sv::HeadlessOptions options;
    options.recorder = recorder;
    sv::HeadlessBackend backend(sv::showScript("demo", true), options);
    sv::Machine machine(backend, files);
    backend.attach(machine);
    try {
        sv::run(*state, machine);
    } catch (const sv::ScriptEnd&) {
    }
    backend.finish();
    return machine.now();
}

// Writes each distinct picture, converted as the export converts it, to a
// pipe, and counts them.
class PipeRecorder : public sv::RunRecorder {
public:
    PipeRecorder(int fd, sv::VideoSize size)
        : fd_(fd),
          size_(size),
          convert_(size),
          y_(static_cast<std::size_t>(size.width * size.height)),
          u_(y_.size() / 4),
          v_(y_.size() / 4) {}
    void frame(std::int64_t index, const sv::Screen& screen) override {
        if (!watch_.unchanged(screen))
            if (auto done = pictures_.offer(index, sv::gridPicture(screen, index, FramesPerSecond))) write(*done);
    }
    void audio(std::span<const std::int16_t>) override {}
    void end(double seconds, const sv::Screen& screen) override {
        auto last = sv::frameAt(seconds, FramesPerSecond);
        for (const auto& picture : pictures_.close(last, sv::gridPicture(screen, last, FramesPerSecond)))
            write(picture);
    }
    long pictures = 0;
    bool failed = false;

private:
    void write(const sv::TimedPicture& picture) {
        convert_(picture.picture, {y_, u_, v_, size_.width, size_.width / 2, size_.width / 2});
        for (const auto* plane : {&y_, &u_, &v_}) {
            std::size_t done = 0;
            while (done < plane->size()) {
                ssize_t n = ::write(fd_, plane->data() + done, plane->size() - done);
                if (n <= 0) {
                    failed = true;
                    return;
                }
                done += static_cast<std::size_t>(n);
            }
        }
        ++pictures;
    }
    int fd_;
    sv::VideoSize size_;
    sv::PictureConverter convert_;
    sv::ScreenWatch watch_;
    sv::PictureSequence pictures_;
    std::vector<std::uint8_t> y_, u_, v_;
};

struct Export {
    double seconds = 0, wall = 0;
    long pictures = 0;
    std::uintmax_t bytes = 0;
};

Export exportDemo(const std::string& path, sv::VideoSize size, int threads) {
    Export e;
    auto t0 = Clock::now();
    sv::VideoSettings settings;
    settings.path = path;
    settings.size = size;
    settings.threads = threads;
    sv::VideoWriter writer(settings);
    e.seconds = runDemo(&writer);
    writer.finish();
    e.wall = since(t0);
    e.pictures = writer.stats().pictures;
    e.bytes = std::filesystem::file_size(path);
    return e;
}

struct Limit {
    double wall = 0;
    long pictures = 0;
    bool ok = false;
};

// ffmpeg encoding the demo's pictures from a pipe, with the export's settings.
Limit encoderLimit(sv::VideoFormat format, sv::VideoSize size, int threads) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    const sv::EncoderSettings settings = sv::videoEncoderSettings(format);
    std::vector<std::string> args{
        "ffmpeg",      "-nostdin", "-v",      "error",  "-f",
        "rawvideo",    "-pix_fmt", "yuv420p", "-s",     std::to_string(size.width) + "x" + std::to_string(size.height),
        "-r",          "60",       "-i",      "pipe:0", "-c:v",
        settings.codec};
    for (const auto& [key, value] : settings.options) {
        args.push_back("-" + key);
        args.push_back(value);
    }
    for (const char* a : {"-threads", ""}) args.push_back(a);
    args.back() = std::to_string(threads);
    for (const char* a : {"-f", "null", "-"}) args.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    auto t0 = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    Limit limit;
    if (spawned != 0) {
        close(fds[1]);
        return limit;
    }
    PipeRecorder pipeRecorder(fds[1], size);
    runDemo(&pipeRecorder);
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    limit.wall = since(t0);
    limit.pictures = pipeRecorder.pictures;
    limit.ok = !pipeRecorder.failed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return limit;
}

// The mean squared error of a video's decoded frames against the pictures
// they show, converted as the export converts them: ffmpeg decodes the
// video into a pipe, frame by frame beside the run's grid.
class PsnrRecorder : public sv::RunRecorder {
public:
    PsnrRecorder(int fd, sv::VideoSize size, std::int64_t from, std::int64_t to)
        : fd_(fd), from_(from), to_(to), size_(size), convert_(size), source_(frameBytes()), decoded_(frameBytes()) {}
    void frame(std::int64_t index, const sv::Screen& screen) override {
        if (index < from_ || index >= to_ || failed) return;
        if (!watch_.unchanged(screen)) {
            const std::size_t luma = static_cast<std::size_t>(size_.width * size_.height);
            std::uint8_t* data = source_.data();
            convert_(sv::gridPicture(screen, index, FramesPerSecond), {{data, luma},
                                                                       {data + luma, luma / 4},
                                                                       {data + luma * 5 / 4, luma / 4},
                                                                       size_.width,
                                                                       size_.width / 2,
                                                                       size_.width / 2});
        }
        std::size_t done = 0;
        while (done < decoded_.size()) {
            ssize_t n = read(fd_, decoded_.data() + done, decoded_.size() - done);
            if (n <= 0) {
                failed = true;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        for (std::size_t i = 0; i < decoded_.size(); ++i) {
            const int d = static_cast<int>(decoded_[i]) - static_cast<int>(source_[i]);
            squares += static_cast<double>(d * d);
        }
        samples += static_cast<double>(decoded_.size());
    }
    void audio(std::span<const std::int16_t>) override {}
    void end(double, const sv::Screen&) override {}
    double psnr() const { return samples > 0 ? 10 * std::log10(255.0 * 255.0 * samples / squares) : 0; }
    bool failed = false;

private:
    std::size_t frameBytes() const { return static_cast<std::size_t>(size_.width * size_.height * 3 / 2); }
    int fd_;
    std::int64_t from_, to_;
    sv::VideoSize size_;
    sv::PictureConverter convert_;
    sv::ScreenWatch watch_;
    std::vector<std::uint8_t> source_, decoded_;
    double squares = 0, samples = 0;
};

// Runs a program (no shell) and waits; its exit status, or -1.
int runProgram(std::vector<std::string> args, int outFd = -1) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The PSNR of `video` against the demo's show, from its plan's start to its end.
double videoPsnr(const std::string& video, sv::VideoSize size, const sv::ShowPlan& plan) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    // Every frame as stored: WebM keeps times in milliseconds, and at 60 fps
    // ffmpeg's default rate keeping would repeat a frame to fill a rounding
    // gap, shifting every frame after it.
    std::vector<std::string> args{"ffmpeg",      "-nostdin", "-v",       "error",    "-i",      video,   "-fps_mode",
                                  "passthrough", "-f",       "rawvideo", "-pix_fmt", "yuv420p", "pipe:1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return 0;
    }
    PsnrRecorder recorder(fds[0], size, plan.start, plan.end);
    runDemo(&recorder);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return recorder.failed ? 0 : recorder.psnr();
}

// The program's own export of the demo (--show demo: the show alone), with
// one encoder and in segments, side by side. True when the goals are met.
bool segmentsTable(const std::filesystem::path& dir, const std::string& ext, sv::VideoSize size,
                   const std::vector<int>& workers, bool withPsnr) {
    sv::DiskFiles files(".");
    const sv::ShowPlan plan = sv::planShow(sv::showScript("demo", true), files, {}, 2);
    const double length = static_cast<double>(plan.end - plan.start) / sv::RunRecorder::FramesPerSecond;
    std::printf("\nthe program's export of the demo's show (%.1f s of video), one encoder against segments\n", length);
    std::printf("%-8s %9s %9s %9s %9s %9s %9s\n", "workers", "export s", "export x", "vs one", "size MB", "size %",
                "PSNR dB");
    double single = 0, singleBytes = 0, singlePsnr = 0, best = 0;
    bool sizeOk = true, psnrOk = true;
    for (int w : workers) {
        const std::string path = (dir / ("program-" + std::to_string(w) + ext)).string();
        std::vector<std::string> args{STARVELLO_BINARY, "--headless",
                                      "--show",         "demo",
                                      "--video",        path,
                                      "--video-size",   std::to_string(size.width) + "x" + std::to_string(size.height)};
        if (w > 0) {
            args.push_back("--video-workers");
            args.push_back(std::to_string(w));
        }
        auto t0 = Clock::now();
        if (runProgram(args) != 0) {
            std::fprintf(stderr, "video: the export with %d workers failed\n", w);
            return false;
        }
        const double wall = since(t0);
        const double bytes = static_cast<double>(std::filesystem::file_size(path));
        const double psnr = withPsnr ? videoPsnr(path, size, plan) : 0;
        if (w == 1) {
            single = wall;
            singleBytes = bytes;
            singlePsnr = psnr;
        } else {
            best = std::max(best, length / wall);
            if (singleBytes > 0) sizeOk = sizeOk && std::abs(bytes / singleBytes - 1) <= 0.1;
            if (withPsnr && singlePsnr > 0) psnrOk = psnrOk && psnr >= singlePsnr - 0.2;
        }
        std::printf("%-8s %9.1f %9.2f %9s %9.1f %9s %9s\n", w ? std::to_string(w).c_str() : "auto", wall, length / wall,
                    single > 0 ? std::to_string(single / wall).substr(0, 4).c_str() : "-", bytes / 1e6,
                    singleBytes > 0 ? std::to_string(bytes / singleBytes * 100).substr(0, 5).c_str() : "-",
                    withPsnr ? std::to_string(psnr).substr(0, 5).c_str() : "-");
    }
    const bool fast = single > 0 && best >= 15 && best >= 2.5 * length / single;
    std::printf(
        "\nsegments: %s (target: at least 15x real time and 2.5x one encoder's speed; size within 10 %%, "
        "PSNR within 0.2 dB of one encoder's)\n",
        fast && sizeOk && psnrOk ? "ok" : "MISSED");
    return fast && sizeOk && psnrOk;
}

}  // namespace

int main(int argc, char** argv) {
    sv::VideoSize size;
    std::vector<int> threads{0, 2};
    sv::VideoFormat format = sv::VideoFormat::Mp4;
    std::string keep;
    std::vector<int> workers{1, 0};
    bool withPsnr = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--no-psnr") {
            withPsnr = false;
            continue;
        }
        std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--size" && sv::parseVideoSize(v)) {
            size = *sv::parseVideoSize(v);
        } else if (a == "--threads" && !v.empty()) {
            threads.clear();
            if (v == "none") v.clear();
            std::stringstream list(v);
            for (std::string n; std::getline(list, n, ',');) threads.push_back(std::atoi(n.c_str()));
        } else if (a == "--format" && (v == "mp4" || v == "webm")) {
            format = v == "mp4" ? sv::VideoFormat::Mp4 : sv::VideoFormat::WebM;
        } else if (a == "--workers" && !v.empty()) {
            workers.clear();
            std::stringstream list(v);
            for (std::string n; std::getline(list, n, ',');) workers.push_back(std::atoi(n.c_str()));
        } else if (a == "--keep" && !v.empty()) {
            keep = v;
        } else {
            std::fprintf(stderr,
                         "usage: video [--size WxH] [--threads N,M,...] [--format mp4|webm] [--keep DIR]\n"
                         "             [--workers N,M,...] [--no-psnr]\n");
            return 2;
        }
        ++i;
    }
    const std::string ext = format == sv::VideoFormat::Mp4 ? ".mp4" : ".webm";
    std::filesystem::path dir =
        keep.empty() ? std::filesystem::temp_directory_path() / ("bench-video-" + std::to_string(getpid()))
                     : std::filesystem::path(keep);
    std::filesystem::create_directories(dir);

    const sv::EncoderSettings settings = sv::videoEncoderSettings(format);
    std::string described = settings.codec;
    for (const auto& [key, value] : settings.options) described += " " + key + "=" + value;
    auto t0 = Clock::now();
    double virtualSeconds = runDemo(nullptr);
    std::printf("the demo with music, --show demo, %dx%d, %s on %ld cores\n", size.width, size.height,
                described.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("the run alone (no video): %.1f virtual s in %.2f s\n\n", virtualSeconds, since(t0));
    std::printf("%-8s %9s %9s %9s %9s %9s %9s %9s %9s\n", "threads", "virtual s", "pictures", "export s", "export x",
                "size MB", "ffmpeg s", "ffmpeg x", "export %");
    bool met = true;
    for (int t : threads) {
        std::string path = (dir / ("demo-" + std::to_string(t) + ext)).string();
        Export e;
        try {
            e = exportDemo(path, size, t);
        } catch (const sv::VideoError& error) {
            std::fprintf(stderr, "video: %s\n", error.what());
            return 1;
        }
        Limit limit = encoderLimit(format, size, t);
        double share = limit.ok && e.wall > 0 ? limit.wall / e.wall * 100 : 0;
        std::printf("%-8s %9.1f %9ld %9.1f %9.2f %9.1f %9s %9s %8.0f%%%s\n", t ? std::to_string(t).c_str() : "all",
                    e.seconds, e.pictures, e.wall, e.seconds / e.wall, static_cast<double>(e.bytes) / 1e6,
                    limit.ok ? std::to_string(limit.wall).substr(0, 5).c_str() : "failed",
                    limit.ok ? std::to_string(e.seconds / limit.wall).substr(0, 4).c_str() : "-", share,
                    limit.ok && limit.pictures != e.pictures ? " (picture counts differ)" : "");
        if (t == 0) met = e.seconds / e.wall >= 2 && share >= 80;
    }
    std::printf("\nexport speed at every core: %s (target: at least 2x real time, within 20 %% of ffmpeg's)\n",
                met ? "ok" : "MISSED");
    if (!workers.empty()) segmentsTable(dir, ext, size, workers, withPsnr);
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
}
