// The command line: its options, their checks, and the --help text.
#pragma once

#include "app/worker_part.h"
#include "hosts/headless/headless.h"
#include "video/video_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sv {

// --screensaver and the options that go with it.
struct SaverOptions {
    std::vector<std::string> displays;  // names, paths or folders; none: the demo
    bool shuffle = false;
    bool sound = false;
    bool root = false;                      // -root
    std::optional<std::uint64_t> windowId;  // -window-id
};

struct Options {
    bool headless = false;
    bool fullscreen = false;
    bool mute = false;
    std::string keys;
    std::string keysFile;
    HeadlessOptions headlessOptions;
    std::string traceFile;
    std::string show;  // --show: a display name, or "demo"
    std::string video;
    VideoSize videoSize;
    bool videoSizeGiven = false;
    VideoQuality videoQuality = VideoQuality::Normal;
    bool videoQualityGiven = false;
    std::string videoFrom;  // "show", "start", or empty: show with --show
    std::string poster;
    int videoWorkers = 0;  // 0: chosen from the cores
    // A worker's part: never from the command line, from what the export
    // that started the worker passed it (workerPart()).
    std::optional<PartArgument> workerPart;
    bool keysGiven = false;
    bool maxSecondsGiven = false;
    std::string folder = ".";  // where displays are saved and loaded
    bool folderGiven = false;
    bool userFolder = false;
    bool integerScale = false;
    bool screensaver = false;
    SaverOptions saver;
    std::string link;  // --link: the display whose link to print
    std::string open;  // --open: a link to start at
    std::string pageUrl;
    bool pageUrlGiven = false;
    bool qr = false;
    std::string qrFile;  // --qr FILE.png; empty: the terminal
};

// The options of `argv`, checked. --help and --version print and exit 0;
// anything wrong is named on stderr and exits 2.
Options parseArgs(int argc, char** argv);

// The --help text, with the options' defaults filled in.
std::string usage();

// Names the fault on stderr and exits with `status` (2: a usage error).
[[noreturn]] void fail(const std::string& message, int status = 2);

}  // namespace sv
