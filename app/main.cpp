// The command line: picks the backend, runs the program, and leaves by
// running the external program in its place when the program asks for it.
#include "app/display_folder.h"
#include "app/show_plan.h"
#include "app/video_workers.h"
#include "editing/display_files.h"
#include "hosts/headless/dump.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/option_numbers.h"
#include "hosts/headless/show_script.h"
#include "hosts/sdl/sdl_backend.h"
#include "machine/machine.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"
#include "video/export_progress.h"
#include "video/segments.h"
#include "video/video_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The --help text; usage() fills in the defaults, from the options' own.
constexpr std::string_view UsageText =
    "usage: starvello [--fullscreen] [--mute] [--folder DIR | --user-folder]\n"
    "       starvello --headless [--keys TEXT | --keys-file FILE] [--out DIR] [--clock HH:MM:SS]\n"
    "                 [--max-seconds N] [--notes FILE] [--audio FILE.wav] [--trace FILE]\n"
    "                 [--show NAME|demo] [--video FILE.mp4|FILE.webm] [--video-size WxH]\n"
    "                 [--video-quality small|normal|high] [--video-from show|start] [--poster FILE.png]\n"
    "                 [--video-workers N]\n"
    "       starvello --help | --version\n"
    "\n"
    "  --fullscreen          start in full screen (Alt+Enter toggles)\n"
    "  --mute                no sound\n"
    "  --folder DIR          keep displays in DIR, an existing folder (default: current folder)\n"
    "  --user-folder         keep displays in $XDG_DATA_HOME/starvello/displays\n"
    "                        (~/.local/share/starvello/displays), made if missing; the menu entry's choice\n"
    "  --headless            no window, no audio device, on a virtual clock; keys from a script\n"
    "  --keys TEXT           the key script: characters, {enter} {esc} {bs} {tab} {space} {up} {down}\n"
    "                        {left} {right} {f1}..{f12} {{}, {after S}, {at S}, {shot NAME}\n"
    "  --keys-file FILE      the key script, from a file\n"
    "  --out DIR             where {shot NAME} writes NAME.png/.txt/.attr (default: current folder)\n"
    "  --clock HH:MM:SS      time of day at start (default {clock})\n"
    "  --max-seconds N       give up after N virtual seconds (default {max-seconds}): exit status 3\n"
    "  --notes FILE          every note and rest played: start frequency sound silence\n"
    "  --audio FILE.wav      the music and beeps as sound (mono, 16-bit, 48 kHz)\n"
    "  --trace FILE          every screen operation, one a line\n"
    "  --show NAME | demo    instead of a script: run display NAME (or the demo) once with its music,\n"
    "                        ending at its menu; --keys then follow once that menu waits. NAME may\n"
    "                        end in .fir and may have a folder (the run then works in that folder)\n"
    "  --video FILE          record the run at {frame-rate} frames per virtual second with its sound:\n"
    "                        .mp4 (H.264, AAC) or .webm (VP9, Opus), a chapter per routine\n"
    "  --video-size WxH      4:3 with the width a multiple of 80 (default {video-size}), or 16:9 with\n"
    "                        the height a multiple of 180 (1280x720, 1920x1080, 3840x2160: the\n"
    "                        picture between black bars); at most what H.264 level 5.2 plays\n"
    "  --video-quality Q     small, normal (default) or high: how much detail the encoder may drop\n"
    "                        for a smaller file (its constant-quality factor, CRF)\n"
    "  --video-from show     with --show (the default): from the show's scene to 2 s after its last\n"
    "                        firework, the sound fading out; {at S} counts from the same start\n"
    "  --video-from start    the whole run, from the title\n"
    "  --poster FILE.png     with --video: the busiest moment of the video, as a picture of its size\n"
    "  --video-workers N     encoders at once, each its own stretch of the video (default: one per\n"
    "                        core); 1: a single encoder. A run with --keys, or one cut short by\n"
    "                        --max-seconds, always has a single encoder\n";

std::string usage() {
    const sv::HeadlessOptions headless;
    const sv::VideoSize video;
    const auto clock = static_cast<long>(headless.clockStart);
    char clockText[64], seconds[32];  // room for any long, so no warning of truncation
    std::snprintf(clockText, sizeof clockText, "%02ld:%02ld:%02ld", clock / 3600, clock / 60 % 60, clock % 60);
    std::snprintf(seconds, sizeof seconds, "%g", headless.maxSeconds);
    const std::pair<std::string_view, std::string> fields[] = {
        {"{clock}", clockText},
        {"{max-seconds}", seconds},
        {"{video-size}", std::to_string(video.width) + "x" + std::to_string(video.height)},
        {"{frame-rate}", std::to_string(sv::FrameRate)},
    };
    std::string text(UsageText);
    for (const auto& [field, value] : fields)
        if (auto at = text.find(field); at != std::string::npos) text.replace(at, field.size(), value);
    return text;
}

struct Options {
    bool headless = false;
    bool fullscreen = false;
    bool mute = false;
    std::string keys;
    std::string keysFile;
    sv::HeadlessOptions headlessOptions;
    std::string traceFile;
    std::string show;  // --show: a display name, or "demo"
    std::string video;
    sv::VideoSize videoSize;
    bool videoSizeGiven = false;
    sv::VideoQuality videoQuality = sv::VideoQuality::Normal;
    bool videoQualityGiven = false;
    std::string videoFrom;  // "show", "start", or empty: show with --show
    std::string poster;
    int videoWorkers = 0;   // 0: chosen from the cores
    std::string videoPart;  // a worker's part (hidden: the export starts its workers with it)
    bool keysGiven = false;
    bool maxSecondsGiven = false;
    std::string folder = ".";  // where displays are saved and loaded
    bool folderGiven = false;
    bool userFolder = false;
};

[[noreturn]] void fail(const std::string& message, int status = 2) {
    std::cerr << "starvello: " << message << "\n";
    std::exit(status);
}

// The key script named by --keys-file. A folder, or a file larger than any
// script needs, is refused before a byte is read; a pipe is read up to the
// same size.
std::string readKeyScript(const std::string& name) {
    constexpr std::size_t MaxScript = 1 << 20;
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read the key script " + name + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) fail("--keys-file: " + name + " is a folder, not a key script");
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > MaxScript)
        fail("--keys-file: " + name + " is larger than 1 MB, more than any key script needs");
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read the key script " + name + ": " + std::strerror(errno));
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > MaxScript)
            fail("--keys-file: " + name + " is larger than 1 MB, more than any key script needs");
    }
    close(fd);
    return text;
}

// Whether `path` names a file after its folder: "x.mp4", not ".mp4".
bool hasBaseName(const std::string& path, std::string_view extension) {
    auto slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.size() > extension.size();
}

Options parseArgs(int argc, char** argv) {
    Options o;
    bool& keysGiven = o.keysGiven;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) fail(a + " needs a value\n" + usage());
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << usage();
            std::exit(0);
        } else if (a == "--version") {
            std::cout << "starvello " STARVELLO_VERSION "\n";
            std::exit(0);
        } else if (a == "--folder") {  // the last of --folder and --user-folder counts
            o.folder = value();
            o.folderGiven = true;
            o.userFolder = false;
        } else if (a == "--user-folder") {
            o.userFolder = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--keys") {
            o.keys = value();
            keysGiven = true;
        } else if (a == "--keys-file") {
            o.keysFile = value();
            o.keys = readKeyScript(o.keysFile);
            keysGiven = true;
        } else if (a == "--out") {
            o.headlessOptions.outDir = value();
            o.headlessOptions.finalShot = true;
        } else if (a == "--clock") {
            auto c = sv::parseClock(value());
            if (!c) fail("--clock wants HH:MM:SS");
            o.headlessOptions.clockStart = *c;
        } else if (a == "--max-seconds") {
            auto n = sv::parseSeconds(value());
            if (!n || *n <= 0) fail("--max-seconds wants a number of seconds above 0, up to 10000000");
            o.headlessOptions.maxSeconds = *n;
            o.maxSecondsGiven = true;
        } else if (a == "--notes") {
            o.headlessOptions.notesFile = value();
        } else if (a == "--audio") {
            o.headlessOptions.audioFile = value();
        } else if (a == "--trace") {
            o.traceFile = value();
        } else if (a == "--show") {
            o.show = value();
            if (o.show.empty()) fail("--show wants a display name, or demo");
        } else if (a == "--video") {
            o.video = value();
            auto format = sv::videoFormatFor(o.video);
            if (!format) fail("--video: " + o.video + ": the name must end in .mp4 or .webm");
            if (!hasBaseName(o.video, *format == sv::VideoFormat::Mp4 ? ".mp4" : ".webm"))
                fail("--video: " + o.video + ": the name needs something before its extension");
        } else if (a == "--video-size") {
            std::string v = value();
            auto size = sv::parseVideoSize(v);
            if (!size)
                fail("--video-size " + v +
                     ": wants 4:3 with the width a multiple of 80 from 320x240 (e.g. 1600x1200), or 16:9 with the "
                     "height a multiple of 180 (1280x720, 1920x1080, 3840x2160), at most what H.264 level 5.2 "
                     "plays (most devices play nothing larger)");
            o.videoSize = *size;
            o.videoSizeGiven = true;
        } else if (a == "--video-quality") {
            auto quality = sv::parseVideoQuality(value());
            if (!quality) fail("--video-quality wants small, normal or high");
            o.videoQuality = *quality;
            o.videoQualityGiven = true;
        } else if (a == "--video-from") {
            o.videoFrom = value();
            if (o.videoFrom != "show" && o.videoFrom != "start") fail("--video-from wants show or start");
        } else if (a == "--poster") {
            o.poster = value();
            if (o.poster.size() < 4 || o.poster.substr(o.poster.size() - 4) != ".png" || !hasBaseName(o.poster, ".png"))
                fail("--poster: " + o.poster + ": the name must end in .png");
        } else if (a == "--video-workers") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end || n < 1 || n > 64) fail("--video-workers wants a number from 1 to 64");
            o.videoWorkers = static_cast<int>(n);
        } else if (a == "--video-part") {
            o.videoPart = value();
            if (!sv::parsePartArgument(o.videoPart)) fail("--video-part: not a part of a video");
        } else {
            fail("unknown option " + a + "\n" + usage());
        }
    }
    bool headlessOnly = keysGiven || !o.headlessOptions.outDir.empty() || !o.headlessOptions.notesFile.empty() ||
                        !o.headlessOptions.audioFile.empty() || !o.traceFile.empty() || !o.show.empty() ||
                        !o.video.empty() || o.videoSizeGiven || o.videoQualityGiven || !o.videoFrom.empty() ||
                        !o.poster.empty() || o.videoWorkers > 0;
    if (headlessOnly && !o.headless)
        fail("--keys, --out, --notes, --audio, --trace, --show and --video need --headless");
    if (o.videoSizeGiven && o.video.empty()) fail("--video-size needs --video");
    if (o.videoQualityGiven && o.video.empty()) fail("--video-quality needs --video");
    if (!o.poster.empty() && o.video.empty()) fail("--poster needs --video");
    if ((o.videoWorkers > 0 || !o.videoPart.empty()) && o.video.empty()) fail("--video-workers needs --video");
    if (!o.videoFrom.empty() && o.show.empty()) fail("--video-from needs --show");
    // Nothing would run but the title: a video of one frame.
    if (!o.video.empty() && o.show.empty() && !keysGiven)
        fail("--video needs --show or --keys: what should it record?");
    if (!o.headlessOptions.outDir.empty()) {
        struct stat st {};
        if (stat(o.headlessOptions.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            fail("--out: no such folder " + o.headlessOptions.outDir);
        if (access(o.headlessOptions.outDir.c_str(), W_OK | X_OK) != 0)
            fail("--out: cannot write into " + o.headlessOptions.outDir + ": " + std::strerror(errno));
    }
    if (o.userFolder) {
        o.folder = sv::userDisplayFolder();
        if (o.folder.empty()) fail("--user-folder: no home folder to keep displays in (HOME is not set)");
        if (auto why = sv::makeFolder(o.folder); !why.empty()) fail("cannot make the displays folder " + why);
        if (auto why = sv::unusableFolder(o.folder); !why.empty()) fail("the displays folder " + o.folder + ": " + why);
    } else if (o.folderGiven) {
        if (auto why = sv::unusableFolder(o.folder); !why.empty()) fail("--folder: " + o.folder + ": " + why);
    }
    return o;
}

// A file as the file system knows it, to tell whether two names are one
// file: its device and inode when it exists, otherwise the real path of its
// folder and its name. Devices and pipes (/dev/null, a terminal) may well
// take two outputs: they have none.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identify(const std::string& name) {
    FileIdentity id;
    struct stat st {};
    if (stat(name.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return std::nullopt;
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    auto slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), std::free);
    id.path = (real ? std::string(real.get()) : folder) + "/" + name.substr(slash + 1);
    return id;
}

// The files the run writes, and those it reads that a write could destroy:
// no output may be a folder, and no two of them (nor an output and an input)
// may be one file, which the later would silently replace.
void checkFiles(const Options& o, const std::vector<sv::ScriptItem>& script) {
    struct Named {
        std::string what;
        std::string path;
        bool output = true;
    };
    std::vector<Named> files;
    if (!o.keysFile.empty()) files.push_back({"--keys-file", o.keysFile, false});
    if (!o.show.empty() && o.show != "demo") {
        std::string display = o.show;  // the name as typed, the .fir optional
        if (display.size() > 4 && display.substr(display.size() - 4) == ".fir") display.resize(display.size() - 4);
        for (const char* ext : {".fir", ".sky"}) files.push_back({"--show " + o.show, display + ext, false});
    }
    for (const auto& [what, path] :
         {std::pair{"--trace", o.traceFile}, std::pair{"--notes", o.headlessOptions.notesFile},
          std::pair{"--audio", o.headlessOptions.audioFile}, std::pair{"--video", o.video},
          std::pair{"--poster", o.poster}})
        if (!path.empty()) files.push_back({what, path});
    std::vector<std::string> shots;
    for (const auto& item : script)
        if (item.kind == sv::ScriptItem::Kind::Shot) shots.push_back(item.shot);
    if (o.headlessOptions.finalShot) shots.push_back("final");
    std::string dir = o.headlessOptions.outDir.empty() ? "." : o.headlessOptions.outDir;
    for (const auto& shot : shots)
        for (const char* ext : {".png", ".txt", ".attr"})
            files.push_back({"{shot " + shot + "}", dir + "/" + shot + ext});

    std::vector<std::optional<FileIdentity>> ids;
    for (const auto& f : files) {
        struct stat st {};
        if (f.output && stat(f.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            fail(f.what + ": " + f.path + " is a folder");
        ids.push_back(identify(f.path));
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if ((files[i].output || files[j].output) && files[i].what != files[j].what && ids[i] && ids[i] == ids[j])
                fail(files[i].what + " and " + files[j].what + " name the same file, " + files[j].path);
}

// The external program's full path, from PATH's absolute entries only: never
// the current folder, never a shell.
std::optional<std::string> findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string::npos) return std::nullopt;
    std::stringstream entries(path);
    std::string dir;
    while (std::getline(entries, dir, ':')) {
        if (dir.empty() || dir[0] != '/') continue;
        std::string full = dir + "/" + program;
        struct stat st {};
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
    }
    return std::nullopt;
}

// The display --show runs must load as the load step loads it; otherwise
// the reason goes to stderr and the program stops with status 1.
sv::DisplayFile checkDisplay(const std::string& name, sv::Files& files) {
    std::string reason;
    auto saved = sv::readDisplay(files, name, &reason);
    if (!saved) fail("cannot load the display " + name + ".fir: " + reason, 1);
    return saved->display;
}

// The video of a show ends this long after its last firework, the sound
// fading out over it.
constexpr double FadeSeconds = 2;

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Ctrl+C, a kill or a closed terminal during an export or a recording of the
// sound: the run stops as the clock next moves, the video's unfinished file
// is removed and the WAV's header is finished.
volatile std::sig_atomic_t runInterrupted = 0;
extern "C" void interruptRun(int) { runInterrupted = 1; }

int leaveFor(const std::string& program) {
    if (program.empty()) return 0;  // the window was closed
    auto full = findOnPath(program);
    if (!full) return 0;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::cout.flush();
    execv(full->c_str(), argv.data());
    std::perror(("starvello: cannot run " + *full).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit fails like a full disk (the error
    // screen, or the export's message) instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    Options o = parseArgs(argc, argv);
    const auto part = o.videoPart.empty() ? std::nullopt : sv::parsePartArgument(o.videoPart);
    if (part) {
        // A worker writes its part and nothing else; the export that started
        // it writes the run's other outputs.
        o.headlessOptions.outDir.clear();
        o.headlessOptions.finalShot = false;
        o.headlessOptions.notesFile.clear();
        o.headlessOptions.audioFile.clear();
        o.traceFile.clear();
        o.poster = part->part.sound && !o.poster.empty() ? part->part.file + ".png" : "";
        std::signal(SIGPIPE, SIG_IGN);  // the progress pipe's reader gone: a write error, not death
    }
    sv::DiskFiles files(o.folder);
    auto state = std::make_unique<sv::State>();

    if (o.headless) {
        std::vector<sv::ScriptItem> script;
        try {
            script = sv::parseKeyScript(o.keys);
        } catch (const sv::ScriptError& e) {
            fail(e.what());
        }
        checkFiles(o, script);
        // --show with a folder runs in that folder; the .fir may be typed.
        std::string show = o.show;
        if (auto slash = show.rfind('/'); slash != std::string::npos) {
            files = sv::DiskFiles(slash == 0 ? "/" : show.substr(0, slash));
            show = show.substr(slash + 1);
        }
        if (show.size() > 4 && show.substr(show.size() - 4) == ".fir") show.resize(show.size() - 4);
        sv::ShowPlan plan;
        const bool fromShow = !o.show.empty() && o.videoFrom != "start";
        if (!o.show.empty()) {
            if (show.empty()) fail("--show " + o.show + ": no display name");
            bool music = true;  // the demo always has music
            if (show != "demo") music = !checkDisplay(show, files).songs.empty();
            auto showItems = sv::showScript(show, music);
            plan = sv::planShow(showItems, files, o.headlessOptions, FadeSeconds);
            // {at S} counts from the video's start; a time the script would
            // only reach once the show has begun is refused, not moved.
            const double start =
                plan.start > 0 ? static_cast<double>(plan.start) / sv::RunRecorder::FramesPerSecond : 0;
            for (sv::ScriptItem& item : script) {
                if (item.timing != sv::ScriptItem::Timing::At) continue;
                if (fromShow)
                    item.seconds += start;
                else if (item.seconds < start)
                    fail("{at " + number(item.seconds) + "} is before the show, which starts at " + number(start) +
                         " s");
            }
            auto user = std::move(script);
            script = std::move(showItems);
            sv::appendAfterShow(script, std::move(user));
        }
        if (!o.video.empty() || !o.headlessOptions.audioFile.empty()) {
            // A signal ignored from the start (a background job) stays so.
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                if (std::signal(sig, interruptRun) == SIG_IGN) std::signal(sig, SIG_IGN);
            o.headlessOptions.interrupted = &runInterrupted;
        }
        std::ofstream trace;
        if (!o.traceFile.empty()) {
            trace.open(o.traceFile, std::ios::binary | std::ios::trunc);
            if (!trace) fail("cannot write the trace " + o.traceFile + ": " + std::strerror(errno));
        }
        std::unique_ptr<sv::ExportProgress> progress;
        std::unique_ptr<sv::VideoWriter> video;
        if (!o.video.empty()) {
            progress =
                std::make_unique<sv::ExportProgress>(stderr, o.maxSecondsGiven ? o.headlessOptions.maxSeconds : 0);
            sv::VideoSettings settings;
            settings.path = o.video;
            settings.size = o.videoSize;
            settings.quality = o.videoQuality;
            settings.chapters = plan.chapters;
            settings.poster = !o.poster.empty();
            if (fromShow && plan.start >= 0) {
                settings.from = plan.start;
                settings.to = plan.end;
                if (plan.end >= 0) settings.fadeSeconds = FadeSeconds;
            }
            // The length the plan knows: the show's, or the run's up to its end.
            const std::int64_t planned = plan.end >= 0 ? plan.end - settings.from : -1;
            const double expected = planned > 0 ? static_cast<double>(planned) / sv::RunRecorder::FramesPerSecond : 0;
            progress->expect(expected, o.maxSecondsGiven ? o.headlessOptions.maxSeconds : 0);
            settings.progress = [p = progress.get()](double t, std::int64_t n) { p->update(t, n); };
            // In segments at once when the video's length is known before
            // the run (a whole show, or a whole run the limit did not cut)
            // and the run changes no file (no keys).
            const std::int64_t frames = fromShow
                                            ? (plan.start >= 0 && plan.end > plan.start ? plan.end - plan.start : 0)
                                        : o.maxSecondsGiven ? 0
                                                            : plan.runFrames;
            const sv::SegmentPlan segments = frames > 0 && !o.keysGiven && !part
                                                 ? sv::planSegments(frames, sv::usableCores(), o.videoWorkers)
                                                 : sv::SegmentPlan{};
            if (part) {
                settings.part = part->part;
                settings.threads = part->threads;
                settings.poster = !o.poster.empty();
                settings.progress = [part](double, std::int64_t n) {
                    if (!part->part.sound && (n % 30 == 0 || n == part->part.end))
                        sv::reportWorkerProgress(
                            std::clamp(n - part->part.first, std::int64_t{0}, part->part.end - part->part.first));
                };
            } else if (segments.workers() > 1) {
                sv::WorkerExport job;
                job.path = o.video;
                try {
                    job.folder = sv::makePartsFolder(o.video);
                } catch (const sv::VideoError& e) {
                    fail(e.what());
                }
                job.poster = o.poster;
                job.plan = segments;
                job.join.format = *sv::videoFormatFor(o.video);
                job.join.chapters = settings.chapters;
                job.join.from = settings.from;
                job.join.frames = frames;
                job.args.assign(argv + 1, argv + argc);
                job.program = argv[0];
                const std::string error = sv::exportInWorkers(job, *progress, runInterrupted);
                progress->done();
                if (!error.empty()) {
                    std::cerr << "starvello: " << error << "; the unfinished video was removed\n";
                    return 1;
                }
                // The video is in place: the run goes on for its other outputs.
                progress.reset();
                o.poster.clear();
            }
            if (part || segments.workers() <= 1) {
                try {
                    video = std::make_unique<sv::VideoWriter>(std::move(settings));
                } catch (const sv::VideoError& e) {
                    fail(e.what());
                }
                o.headlessOptions.recorder = video.get();
            }
        }
        sv::HeadlessBackend backend(std::move(script), o.headlessOptions);
        sv::Machine machine(backend, files);
        if (trace.is_open()) machine.setTrace(&trace);
        try {
            backend.attach(machine);
        } catch (const sv::OutputError& e) {
            video.reset();  // its temporary file goes with it
            fail(e.what());
        }
        int status = 0;
        std::optional<std::string> failed;  // an output that could not be written
        bool withVideo = true;
        // A write that failed half-way: the partial file goes with the writer.
        auto abandon = [&](const sv::VideoError& e) {
            if (progress) progress->done();
            video.reset();
            std::cerr << "starvello: " << e.what() << "; the unfinished video was removed\n";
            return 1;
        };
        // An output that could not be written: the run is cut short, and so
        // is the video.
        auto abandonFor = [&](const std::string& why) {
            if (video) return abandon(sv::VideoError(why));
            if (progress) progress->done();
            std::cerr << "starvello: " << why << "\n";
            return 1;
        };
        try {
            sv::run(*state, machine);
        } catch (const sv::ProgramEnd& end) {
            if (!end.program.empty()) std::cout << "run: " << end.program << "\n";
        } catch (const sv::ScriptEnd&) {
        } catch (const sv::RunTimeout&) {
            if (progress) progress->done();
            std::cerr << "starvello: gave up after " << o.headlessOptions.maxSeconds << " virtual seconds\n";
            if (video && !video->complete())
                std::cerr << "starvello: the video " << o.video << " was cut short by --max-seconds\n";
            status = 3;
        } catch (const sv::BankMissing& e) {
            if (progress) progress->done();
            std::cerr << e.message << "\n";
            status = 1;
            withVideo = false;  // nothing ran: no video
        } catch (const sv::VideoError& e) {
            return abandon(e);
        } catch (const sv::RunInterrupted&) {
            if (video) return abandon(sv::VideoError("interrupted"));
            std::cerr << "starvello: interrupted\n";
            status = 1;
        } catch (const sv::OutputError& e) {
            failed = e.what();
        }
        try {
            try {
                backend.finish();
            } catch (const sv::OutputError& e) {
                if (!failed) failed = e.what();
            }
            if (trace.is_open()) {
                trace.close();
                if (trace.fail() && !failed) failed = "cannot write the trace " + o.traceFile;
            }
            if (failed) return abandonFor(*failed);
            if (video && withVideo) {
                video->finish();
                if (!o.poster.empty() && !sv::writePng(o.poster, video->poster()))
                    fail("cannot write the poster " + o.poster, 1);
            }
        } catch (const sv::VideoError& e) {
            return abandon(e);
        }
        if (progress) progress->done();
        return status;
    }

    std::string error;
    auto backend = sv::makeWindowBackend({o.fullscreen, o.mute}, error);
    if (!backend) {
        std::cerr << "starvello: cannot open a window (" << error << "); try --headless\n";
        return 1;
    }
    std::string program;
    int status = 0;
    {
        sv::Machine machine(*backend, files);
        try {
            sv::run(*state, machine);
        } catch (const sv::ProgramEnd& end) {
            program = end.program;
        } catch (const sv::BankMissing& e) {
            std::cerr << e.message << "\n";
            status = 1;
        }
    }
    backend.reset();  // window and audio closed before anything else runs
    if (status) return status;
    return leaveFor(program);
}
