#include "app/options.h"

#include "app/display_folder.h"
#include "app/screensaver.h"
#include "app/worker_part.h"
#include "hosts/headless/option_numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

namespace sv {

namespace {

// The --help text; usage() fills in the defaults, from the options' own.
constexpr std::string_view UsageText =
    "usage: starvello [--fullscreen] [--mute] [--integer-scale] [--folder DIR | --user-folder]\n"
    "       starvello --screensaver [DISPLAY... | FOLDER] [--shuffle] [--sound]\n"
    "                 [-root | -window-id ID] [--integer-scale]\n"
    "       starvello --headless [--keys TEXT | --keys-file FILE] [--out DIR] [--clock HH:MM:SS]\n"
    "                 [--max-seconds N] [--notes FILE] [--audio FILE.wav] [--trace FILE]\n"
    "                 [--show NAME|demo] [--video FILE.mp4|FILE.webm] [--video-size WxH]\n"
    "                 [--video-quality small|normal|high] [--video-from show|start] [--poster FILE.png]\n"
    "                 [--video-workers N]\n"
    "       starvello --open LINK [options of the window or of --headless]\n"
    "       starvello --link NAME [--page-url URL] [--qr [FILE.png]] [--folder DIR | --user-folder]\n"
    "       starvello --help | --version\n"
    "\n"
    "  --fullscreen          start in full screen (Alt+Enter toggles)\n"
    "  --mute                no sound\n"
    "  --integer-scale       the picture in whole multiples of 320 x 240 only (default: the largest\n"
    "                        4:3 picture the window holds)\n"
    "  --folder DIR          keep displays in DIR, an existing folder (default: current folder)\n"
    "  --user-folder         keep displays in $XDG_DATA_HOME/starvello/displays\n"
    "                        (~/.local/share/starvello/displays), made if missing; the menu entry's choice\n"
    "  --screensaver         play shows one after another, with no menus and no keys: the demo, the\n"
    "                        displays named, or every display of FOLDER (or of --folder DIR), until\n"
    "                        ended; silent. It draws into the window $XSCREENSAVER_WINDOW names,\n"
    "                        else a full-screen window of its own that a key, a click or a move\n"
    "                        of the mouse closes\n"
    "  --shuffle             the shows in a new random order each round\n"
    "  --sound               the shows with their music\n"
    "  -root, --root         draw into the root window, unless $XSCREENSAVER_WINDOW names one\n"
    "  -window-id ID         draw into X11 window ID (decimal, or hexadecimal after 0x); or --window-id\n"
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
    "  --show LINK           the same for a display's link: all of it, or #... alone\n"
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
    "  --video-workers N     encoders at once, each taking stretches of the video in turn (default:\n"
    "                        one per core, as many as the memory takes); 1: a single encoder. A run with\n"
    "                        --keys, or one cut short by --max-seconds, always has a single encoder\n"
    "  --open LINK           start as the web page does at that link: the display's summary, then any\n"
    "                        key plays its show (the link's display is stored nowhere unless saved)\n"
    "  --link NAME           print the link that opens display NAME in the web page and plays it\n"
    "                        (NAME as for --show); a warning when it is too long for some chat apps\n"
    "  --page-url URL        the page the link opens (else $STARVELLO_PAGE_URL; without either,\n"
    "                        the link's #... alone)\n"
    "  --qr [FILE.png]       with --link: the link as a QR code too, in the terminal, or as a picture\n";

}  // namespace

std::string usage() {
    const HeadlessOptions headless;
    const VideoSize video;
    const auto clock = static_cast<long>(headless.clockStart);
    char clockText[64], seconds[32];  // room for any long, so no warning of truncation
    std::snprintf(clockText, sizeof clockText, "%02ld:%02ld:%02ld", clock / 3600, clock / 60 % 60, clock % 60);
    std::snprintf(seconds, sizeof seconds, "%g", headless.maxSeconds);
    const std::pair<std::string_view, std::string> fields[] = {
        {"{clock}", clockText},
        {"{max-seconds}", seconds},
        {"{video-size}", std::to_string(video.width) + "x" + std::to_string(video.height)},
        {"{frame-rate}", std::to_string(FrameRate)},
    };
    std::string text(UsageText);
    for (const auto& [field, value] : fields)
        if (auto at = text.find(field); at != std::string::npos) text.replace(at, field.size(), value);
    return text;
}

void fail(const std::string& message, int status) {
    std::cerr << "starvello: " << message << "\n";
    std::exit(status);
}

namespace {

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

}  // namespace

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
        // An output's name: "" would name no file at all.
        auto fileName = [&]() -> std::string {
            std::string name = value();
            if (name.empty()) fail(a + " wants a file name");
            return name;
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
            if (o.headlessOptions.outDir.empty()) fail("--out wants a folder");
            o.headlessOptions.finalShot = true;
        } else if (a == "--clock") {
            auto c = parseClock(value());
            if (!c) fail("--clock wants HH:MM:SS");
            o.headlessOptions.clockStart = *c;
        } else if (a == "--max-seconds") {
            auto n = parseSeconds(value());
            if (!n || *n <= 0) fail("--max-seconds wants a number of seconds above 0, up to 10000000");
            o.headlessOptions.maxSeconds = *n;
            o.maxSecondsGiven = true;
        } else if (a == "--notes") {
            o.headlessOptions.notesFile = fileName();
        } else if (a == "--audio") {
            o.headlessOptions.audioFile = fileName();
        } else if (a == "--trace") {
            o.traceFile = fileName();
        } else if (a == "--show") {
            o.show = value();
            if (o.show.empty()) fail("--show wants a display name, or demo");
        } else if (a == "--video") {
            o.video = value();
            auto format = videoFormatFor(o.video);
            if (!format) fail("--video: " + o.video + ": the name must end in .mp4 or .webm");
            if (!hasBaseName(o.video, *format == VideoFormat::Mp4 ? ".mp4" : ".webm"))
                fail("--video: " + o.video + ": the name needs something before its extension");
        } else if (a == "--video-size") {
            std::string v = value();
            auto size = parseVideoSize(v);
            if (!size)
                fail("--video-size " + v +
                     ": wants 4:3 with the width a multiple of 80 from 320x240 (e.g. 1600x1200), or 16:9 with the "
                     "height a multiple of 180 (1280x720, 1920x1080, 3840x2160), at most what H.264 level 5.2 "
                     "plays (most devices play nothing larger)");
            o.videoSize = *size;
            o.videoSizeGiven = true;
        } else if (a == "--video-quality") {
            auto quality = parseVideoQuality(value());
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
        } else if (a == "--link") {
            o.link = value();
            if (o.link.empty()) fail("--link wants a display name");
        } else if (a == "--open") {
            o.open = value();
        } else if (a == "--page-url") {
            o.pageUrl = value();
            o.pageUrlGiven = true;
        } else if (a == "--qr") {
            o.qr = true;
            // A picture when a .png name follows; the terminal otherwise.
            if (i + 1 < args.size() && args[i + 1].size() > 4 &&
                args[i + 1].compare(args[i + 1].size() - 4, 4, ".png") == 0) {
                o.qrFile = args[++i];
                if (!hasBaseName(o.qrFile, ".png")) fail("--qr: " + o.qrFile + ": the name must end in .png");
            }
        } else if (a == "--integer-scale") {
            o.integerScale = true;
        } else if (a == "--screensaver") {
            o.screensaver = true;
        } else if (a == "--shuffle") {
            o.saver.shuffle = true;
        } else if (a == "--sound") {
            o.saver.sound = true;
        } else if (a == "-root" || a == "--root") {
            o.saver.root = true;
        } else if (a == "-window-id" || a == "--window-id") {
            std::string v = value();
            o.saver.windowId = parseWindowId(v);
            if (!o.saver.windowId) fail(a + " " + v + ": not a window id (decimal, or hexadecimal after 0x)");
        } else if (!a.empty() && a[0] != '-') {
            o.saver.displays.push_back(a);
        } else {
            fail("unknown option " + a + "\n" + usage());
        }
    }
    const bool saverOnly = o.saver.shuffle || o.saver.sound || o.saver.root || o.saver.windowId;
    if (!o.screensaver && !o.saver.displays.empty())
        fail("unexpected " + o.saver.displays.front() + ": displays to play go with --screensaver\n" + usage());
    if (!o.screensaver && saverOnly) fail("--shuffle, --sound, -root and -window-id need --screensaver");
    if (o.screensaver && (!o.show.empty() || !o.video.empty() || !o.link.empty()))
        fail("--screensaver plays shows of its own: --show, --video and --link do not go with it");
    if (o.integerScale && o.headless) fail("--integer-scale is for the window, not --headless");
    // The saver reads displays and writes nothing: a folder it cannot read
    // is its to report, and it plays the demo instead.
    if (o.screensaver) {
        if (o.userFolder) o.folder = userDisplayFolder();
        if (o.folder != "." && !o.folder.empty())
            for (std::string& d : o.saver.displays)
                if (d != "demo" && d.find('/') == std::string::npos) d = o.folder + "/" + d;
        if (o.saver.displays.empty() && (o.folderGiven || o.userFolder) && !o.folder.empty())
            o.saver.displays.push_back(o.folder.ends_with('/') ? o.folder : o.folder + "/");
        o.folderGiven = o.userFolder = false;
    }
    bool headlessOnly = keysGiven || !o.headlessOptions.outDir.empty() || !o.headlessOptions.notesFile.empty() ||
                        !o.headlessOptions.audioFile.empty() || !o.traceFile.empty() || !o.show.empty() ||
                        !o.video.empty() || o.videoSizeGiven || o.videoQualityGiven || !o.videoFrom.empty() ||
                        !o.poster.empty() || o.videoWorkers > 0;
    if (!o.link.empty() && (o.headless || headlessOnly || o.fullscreen || o.mute))
        fail("--link prints a link and runs nothing: it takes only --page-url, --qr, --folder and --user-folder");
    if ((o.qr || o.pageUrlGiven) && o.link.empty()) fail("--page-url and --qr need --link");
    if (!o.open.empty() && !o.show.empty()) fail("--open and --show are two ways to start: give one");
    if (headlessOnly && !o.headless)
        fail("--keys, --out, --notes, --audio, --trace, --show and --video need --headless");
    if (o.videoSizeGiven && o.video.empty()) fail("--video-size needs --video");
    if (o.videoQualityGiven && o.video.empty()) fail("--video-quality needs --video");
    if (!o.poster.empty() && o.video.empty()) fail("--poster needs --video");
    if (o.videoWorkers > 0 && o.video.empty()) fail("--video-workers needs --video");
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
        o.folder = userDisplayFolder();
        if (o.folder.empty()) fail("--user-folder: no home folder to keep displays in (HOME is not set)");
        if (auto why = makeFolder(o.folder); !why.empty()) fail("cannot make the displays folder " + why);
        if (auto why = unusableFolder(o.folder); !why.empty()) fail("the displays folder " + o.folder + ": " + why);
    } else if (o.folderGiven) {
        if (auto why = unusableFolder(o.folder); !why.empty()) fail("--folder: " + o.folder + ": " + why);
    }
    return o;
}

}  // namespace sv
