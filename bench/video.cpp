// Video export benchmark: the demo's show exported as the program exports it
// (--headless --show demo --video), every frame of its 60 fps grid, against
// its ceiling: the same export pinned to one core, times the cores this
// benchmark may use (run it under taskset for fewer). Beside it, the ffmpeg
// program encoding the same 60 fps frames with the same settings, fed raw
// through a pipe; the memory of the export, summed over its processes; and
// the one-core export on every core at once, each pinned to its own, which
// says how fast a core is while all of them work.
//
//   video [--size WxH] [--format mp4|webm] [--workers N,M,...] [--keep DIR]
//         [--no-psnr] [--no-ffmpeg] [--no-side-by-side]
//
// --workers adds one export per count (--video-workers), to choose the split
// by: speed, CPU seconds and memory of each.
#include "app/show_plan.h"
#include "app/show_script.h"
#include "hosts/headless/headless.h"
#include "machine/machine.h"
#include "shell/state.h"
#include "shell/steps.h"
#include "video/segments.h"
#include "video/video_picture.h"
#include "video/video_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A small file of /proc, read whole ("" when the process has gone: a
// stream would throw then).
std::string readProc(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

std::string loadAverage() {
    std::istringstream in(readProc("/proc/loadavg"));
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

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

// Grid frame `picture` converted as the export converts it, into `frame`
// (planar YUV 4:2:0 of `size`).
void toYuv(sv::PictureConverter& convert, sv::VideoSize size, const sv::RgbImage& picture,
           std::vector<std::uint8_t>& frame) {
    const std::size_t luma = static_cast<std::size_t>(size.width * size.height);
    std::uint8_t* data = frame.data();
    convert(picture, {{data, luma},
                      {data + luma, luma / 4},
                      {data + luma * 5 / 4, luma / 4},
                      size.width,
                      size.width / 2,
                      size.width / 2});
}

// Writes every grid frame of [from, to), converted as the export converts
// it, to a pipe: a frame that repeats the one before is written again.
class PipeRecorder : public sv::RunRecorder {
public:
    PipeRecorder(int fd, sv::VideoSize size, std::int64_t from, std::int64_t to)
        : fd_(fd), from_(from), to_(to), size_(size), convert_(size), frame_(frameBytes(size)) {}
    void frame(std::int64_t index, const sv::Screen& screen) override {
        if (index < from_ || index >= to_ || failed) return;
        if (!watch_.unchanged(screen) || index == from_) {
            toYuv(convert_, size_, sv::gridPicture(screen, index, FramesPerSecond), frame_);
            ++pictures;
        }
        std::size_t done = 0;
        while (done < frame_.size()) {
            ssize_t n = ::write(fd_, frame_.data() + done, frame_.size() - done);
            if (n <= 0) {
                failed = true;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        ++frames;
    }
    void audio(std::span<const std::int16_t>) override {}
    bool hearsSound() const override { return false; }
    void end(double, const sv::Screen&) override {}
    static std::size_t frameBytes(sv::VideoSize size) {
        return static_cast<std::size_t>(size.width * size.height * 3 / 2);
    }
    long frames = 0, pictures = 0;
    bool failed = false;

private:
    int fd_;
    std::int64_t from_, to_;
    sv::VideoSize size_;
    sv::PictureConverter convert_;
    sv::ScreenWatch watch_;
    std::vector<std::uint8_t> frame_;
};

std::string commandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    return line;
}

pid_t spawnProgram(std::vector<std::string> args, int stdinFd, int stdoutFd) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

struct Limit {
    double wall = 0;
    long frames = 0;
    std::string command;
    bool ok = false;
};

// ffmpeg encoding the show's 60 fps frames from a pipe, with the export's
// settings and every core.
Limit encoderLimit(sv::VideoFormat format, sv::VideoSize size, const sv::ShowPlan& plan) {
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
    for (const char* a : {"-f", "null", "-"}) args.push_back(a);
    Limit limit;
    limit.command = commandLine(args);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return limit;
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    auto t0 = Clock::now();
    const pid_t pid = spawnProgram(args, fds[0], -1);
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return limit;
    }
    PipeRecorder pipeRecorder(fds[1], size, plan.start, plan.end);
    runDemo(&pipeRecorder);
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    limit.wall = since(t0);
    limit.frames = pipeRecorder.frames;
    limit.ok = !pipeRecorder.failed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return limit;
}

// The mean squared error of a video's decoded frames against the pictures
// they show, converted as the export converts them: ffmpeg decodes the
// video into a pipe, frame by frame beside the run's grid.
class PsnrRecorder : public sv::RunRecorder {
public:
    PsnrRecorder(int fd, sv::VideoSize size, std::int64_t from, std::int64_t to)
        : fd_(fd),
          from_(from),
          to_(to),
          size_(size),
          convert_(size),
          source_(PipeRecorder::frameBytes(size)),
          decoded_(source_.size()) {}
    void frame(std::int64_t index, const sv::Screen& screen) override {
        if (index < from_ || index >= to_ || failed) return;
        if (!watch_.unchanged(screen) || index == from_) {
            toYuv(convert_, size_, sv::gridPicture(screen, index, FramesPerSecond), source_);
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
    bool hearsSound() const override { return false; }
    void end(double, const sv::Screen&) override {}
    double psnr() const { return samples > 0 ? 10 * std::log10(255.0 * 255.0 * samples / squares) : 0; }
    bool failed = false;

private:
    int fd_;
    std::int64_t from_, to_;
    sv::VideoSize size_;
    sv::PictureConverter convert_;
    sv::ScreenWatch watch_;
    std::vector<std::uint8_t> source_, decoded_;
    double squares = 0, samples = 0;
};

// The PSNR of `video` against the demo's show, from its plan's start to its end.
double videoPsnr(const std::string& video, sv::VideoSize size, const sv::ShowPlan& plan) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;
    // Every frame as stored: WebM keeps times in milliseconds, and at 60 fps
    // ffmpeg's default rate keeping would repeat a frame to fill a rounding
    // gap, shifting every frame after it.
    const pid_t pid = spawnProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", video, "-fps_mode", "passthrough", "-f",
                                    "rawvideo", "-pix_fmt", "yuv420p", "pipe:1"},
                                   -1, fds[1]);
    close(fds[1]);
    if (pid < 0) {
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

// The memory of a process and every process below it, summed, at its
// highest: resident (shared pages once per process) and proportional
// (shared pages split among those sharing them), sampled every 20 ms.
class MemoryWatch {
public:
    explicit MemoryWatch(pid_t root) : root_(root), thread_([this] { watch(); }) {}
    ~MemoryWatch() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    double peakRssMb() const { return static_cast<double>(peakRss_) / 1024; }
    double peakPssMb() const { return static_cast<double>(peakPss_) / 1024; }
    int peakProcesses() const { return peakProcesses_; }

private:
    // The parent of every process now running.
    static std::map<pid_t, pid_t> parents() {
        std::map<pid_t, pid_t> parent;
        DIR* proc = opendir("/proc");
        if (!proc) return parent;
        while (dirent* e = readdir(proc)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            const std::string text = readProc(std::string("/proc/") + e->d_name + "/stat");
            auto paren = text.rfind(')');
            if (paren == std::string::npos) continue;
            std::istringstream fields(text.substr(paren + 2));
            std::string state;
            pid_t ppid = 0;
            fields >> state >> ppid;
            parent[pid] = ppid;
        }
        closedir(proc);
        return parent;
    }
    void watch() {
        while (!done_) {
            const auto parent = parents();
            long rss = 0, pss = 0;
            int count = 0;
            for (const auto& [pid, ppid] : parent) {
                bool below = false;
                for (pid_t p = pid; p > 1 && !below; p = parent.count(p) ? parent.at(p) : 0) below = p == root_;
                if (!below) continue;
                std::istringstream smaps(readProc("/proc/" + std::to_string(pid) + "/smaps_rollup"));
                for (std::string line; std::getline(smaps, line);) {
                    long kb = 0;
                    if (std::sscanf(line.c_str(), "Rss: %ld", &kb) == 1) rss += kb;
                    if (std::sscanf(line.c_str(), "Pss: %ld", &kb) == 1) pss += kb;
                }
                ++count;
            }
            peakRss_ = std::max(peakRss_.load(), rss);
            peakPss_ = std::max(peakPss_.load(), pss);
            peakProcesses_ = std::max(peakProcesses_.load(), count);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    pid_t root_;
    std::atomic<bool> done_{false};
    std::atomic<long> peakRss_{0}, peakPss_{0};
    std::atomic<int> peakProcesses_{0};
    std::thread thread_;
};

struct Export {
    bool ok = false;
    double wall = 0, cpu = 0;  // seconds; CPU seconds of every process
    double rssMb = 0, pssMb = 0;
    int processes = 0;
    double bytes = 0, psnr = 0;
};

// The command line of the program's own export of the demo's show.
std::vector<std::string> exportCommand(const std::string& path, sv::VideoSize size) {
    return {
        STARVELLO_BINARY, "--headless", "--show",       "demo",
        "--video",        path,         "--video-size", std::to_string(size.width) + "x" + std::to_string(size.height)};
}

// The program's own export of the demo's show; `workers` 0: its default.
// On `cpu` alone when given (the benchmark's other cores are left out).
// With `watchMemory`, its memory is sampled as it runs.
Export runExport(const std::string& path, sv::VideoSize size, int workers, int cpu, bool watchMemory) {
    std::vector<std::string> args = exportCommand(path, size);
    if (workers > 0) {
        args.push_back("--video-workers");
        args.push_back(std::to_string(workers));
    }
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    if (cpu >= 0) {
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);  // the child inherits it
    }
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    Export e;
    auto t0 = Clock::now();
    const pid_t pid = spawnProgram(args, -1, -1);
    if (cpu >= 0) sched_setaffinity(0, sizeof all, &all);
    if (pid < 0) return e;
    std::optional<MemoryWatch> memory;
    if (watchMemory) memory.emplace(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    e.wall = since(t0);
    if (memory) memory->stop();
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    e.cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    if (memory) {
        e.rssMb = memory->peakRssMb();
        e.pssMb = memory->peakPssMb();
        e.processes = memory->peakProcesses();
    }
    e.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (e.ok) e.bytes = static_cast<double>(std::filesystem::file_size(path));
    return e;
}

// An export on every core this benchmark may use, timed without looking at
// its memory, then run again for that: reading every process's memory map
// takes CPU from the export's own cores. Timed three times, the median kept:
// a run of three seconds on fifteen cores moves by a tenth of a second from
// one run to the next.
Export programExport(const std::string& path, sv::VideoSize size, int workers) {
    std::vector<Export> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(runExport(path, size, workers, -1, false));
        if (!runs.back().ok) return runs.back();
    }
    std::sort(runs.begin(), runs.end(), [](const Export& a, const Export& b) { return a.wall < b.wall; });
    Export timed = runs[1];
    const Export watched = runExport(path, size, workers, -1, true);
    timed.ok = watched.ok;
    timed.rssMb = watched.rssMb;
    timed.pssMb = watched.pssMb;
    timed.processes = watched.processes;
    return timed;
}

// The one-core export run on every core this benchmark may use at once, each
// pinned to its own: how fast each core is while all of them work (a shared
// cache, memory and clock), which no split of one export can beat. The
// mean and the slowest copy's wall time.
struct SideBySide {
    double mean = 0, slowest = 0;
    bool ok = false;
};

SideBySide sideBySide(const std::string& dir, const std::string& ext, sv::VideoSize size) {
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    std::vector<pid_t> pids;
    auto t0 = Clock::now();
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &all)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        sched_setaffinity(0, sizeof one, &one);  // the child inherits it
        const std::string path = dir + "/side-" + std::to_string(c) + ext;
        pids.push_back(spawnProgram(exportCommand(path, size), -1, -1));
    }
    sched_setaffinity(0, sizeof all, &all);
    SideBySide result;
    result.ok = true;
    for (pid_t pid : pids)
        if (pid < 0) result.ok = false;
    // Each copy's time as it ends (this benchmark has no other child now).
    for (std::size_t n = 0; n < pids.size(); ++n) {
        int status = 0;
        if (waitpid(-1, &status, 0) < 0) {
            result.ok = false;
            break;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result.ok = false;
        const double wall = since(t0);
        result.mean += wall / static_cast<double>(pids.size());
        result.slowest = std::max(result.slowest, wall);
    }
    return result;
}

void printExport(const char* what, const Export& e, double length) {
    std::printf("%-26s %7.2f s %7.1fx %8.1f CPU-s %7.0f MB RSS %7.0f MB PSS %3d processes %6.2f MB", what, e.wall,
                length / e.wall, e.cpu, e.rssMb, e.pssMb, e.processes, e.bytes / 1e6);
    if (e.psnr > 0) std::printf(" %6.2f dB", e.psnr);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    sv::VideoSize size;
    sv::VideoFormat format = sv::VideoFormat::Mp4;
    std::string keep;
    std::vector<int> workers;
    bool withPsnr = true, withFfmpeg = true, withSideBySide = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--no-psnr" || a == "--no-ffmpeg" || a == "--no-side-by-side") {
            (a == "--no-psnr" ? withPsnr : a == "--no-ffmpeg" ? withFfmpeg : withSideBySide) = false;
            continue;
        }
        std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--size" && sv::parseVideoSize(v)) {
            size = *sv::parseVideoSize(v);
        } else if (a == "--format" && (v == "mp4" || v == "webm")) {
            format = v == "mp4" ? sv::VideoFormat::Mp4 : sv::VideoFormat::WebM;
        } else if (a == "--workers" && !v.empty()) {
            std::stringstream list(v);
            for (std::string n; std::getline(list, n, ',');) workers.push_back(std::atoi(n.c_str()));
        } else if (a == "--keep" && !v.empty()) {
            keep = v;
        } else {
            std::fprintf(stderr,
                         "usage: video [--size WxH] [--format mp4|webm] [--workers N,M,...] [--keep DIR]\n"
                         "             [--no-psnr] [--no-ffmpeg] [--no-side-by-side]\n");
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
    sv::DiskFiles files(".");
    const sv::ShowPlan plan = sv::planShow(sv::showScript("demo", true), files, {}, 2);
    const std::int64_t frames = plan.end - plan.start;
    const double length = static_cast<double>(frames) / sv::RunRecorder::FramesPerSecond;
    const int cores = sv::usableCores();
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    int pinned = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) pinned = c;  // the last core this may use
    std::printf("the demo's show, %.1f s of video: %lld frames at 60 fps, %dx%d, %s\n", length,
                static_cast<long long>(frames), size.width, size.height, described.c_str());
    std::printf("on %d cores; load average %s\n\n", cores, loadAverage().c_str());

    auto path = [&](const std::string& name) { return (dir / (name + ext)).string(); };
    // Pinned, the export leaves the memory's sampling the other cores.
    Export single = runExport(path("one-core"), size, 0, pinned, true);
    if (!single.ok) {
        std::fprintf(stderr, "video: the export on one core failed\n");
        return 1;
    }
    Export all = programExport(path("default"), size, 0);
    if (!all.ok) {
        std::fprintf(stderr, "video: the export failed\n");
        return 1;
    }
    if (withPsnr) {
        single.psnr = videoPsnr(path("one-core"), size, plan);
        all.psnr = videoPsnr(path("default"), size, plan);
    }
    const double ceiling = length / single.wall * cores;
    const double speed = length / all.wall, share = speed / ceiling * 100;
    printExport("one core (pinned)", single, length);
    printExport("the export (median of 3)", all, length);
    for (int w : workers) {
        Export e = programExport(path("workers-" + std::to_string(w)), size, w);
        if (!e.ok) {
            std::fprintf(stderr, "video: the export with %d workers failed\n", w);
            return 1;
        }
        printExport(("--video-workers " + std::to_string(w)).c_str(), e, length);
    }
    std::printf("\nceiling: one core's %.2fx real time times %d cores = %.1fx\n", length / single.wall, cores, ceiling);
    std::printf("the export: %.1fx real time, %.0f %% of the ceiling; %.1f CPU-s against one core's %.1f\n", speed,
                share, all.cpu, single.cpu);
    if (withSideBySide && cores > 1) {
        const SideBySide side = sideBySide(dir.string(), ext, size);
        if (side.ok) {
            const double busy = length / side.mean * cores;
            std::printf(
                "the one-core export on all %d cores at once, each pinned: %.2fx real time each "
                "(the slowest %.2fx), %.0f %% of one core's speed alone\n",
                cores, length / side.mean, length / side.slowest, single.wall / side.mean * 100);
            std::printf("  the ceiling with every core busy: %.1fx; the export is %.0f %% of it\n", busy,
                        speed / busy * 100);
        } else {
            std::printf("the one-core export on every core at once: failed\n");
        }
    }
    if (withFfmpeg) {
        const Limit limit = encoderLimit(format, size, plan);
        if (limit.ok)
            std::printf("ffmpeg, the same %ld frames at 60 fps from a pipe: %.2f s, %.1fx real time\n  %s\n",
                        limit.frames, limit.wall, length / limit.wall, limit.command.c_str());
        else
            std::printf("ffmpeg, the same frames from a pipe: failed\n  %s\n", limit.command.c_str());
    }
    std::printf(
        "memory of the export, summed over its %d processes at their highest: %.0f MB resident, %.0f MB "
        "proportional\n",
        all.processes, all.rssMb, all.pssMb);

    std::printf("\nshare of the ceiling: %s (at least 85 %%: %.0f %% measured)\n", share >= 85 ? "ok" : "MISSED",
                share);
    if (cores >= 15)
        std::printf("speed on %d cores: %s (at least 45x real time: %.1fx measured)\n", cores,
                    speed >= 45 ? "ok" : "MISSED", speed);
    const double limitMb = size == sv::VideoSize{1600, 1200} ? 1024 : size == sv::VideoSize{3840, 2160} ? 2560 : 0;
    // Proportional: a page the processes share (the program, its
    // libraries) counts once, not once a process.
    if (limitMb > 0)
        std::printf("memory: %s (at most %.0f MB summed at %dx%d: %.0f MB proportional measured, %.0f MB resident)\n",
                    all.pssMb <= limitMb ? "ok" : "MISSED", limitMb, size.width, size.height, all.pssMb, all.rssMb);
    if (withPsnr)
        std::printf("pictures: %s (PSNR within 0.2 dB of one encoder's: %.2f dB against %.2f dB)\n",
                    all.psnr >= single.psnr - 0.2 ? "ok" : "MISSED", all.psnr, single.psnr);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
}
