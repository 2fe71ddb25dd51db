#include "app/headless_run.h"

#include "app/output_checks.h"
#include "app/screensaver.h"
#include "app/share_link.h"
#include "app/show_plan.h"
#include "app/show_script.h"
#include "app/video_export.h"
#include "app/worker_part.h"
#include "editing/display_files.h"
#include "editing/display_link.h"
#include "hosts/headless/headless.h"
#include "machine/machine.h"
#include "machine/output_file.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sv {

namespace {

// Ctrl+C, a kill or a closed terminal during an export or a recording of the
// sound: the run stops as the clock next moves, the video's unfinished file
// is removed and the WAV's header is finished.
volatile std::sig_atomic_t runInterrupted = 0;
extern "C" void interruptRun(int) { runInterrupted = 1; }

std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A worker writes its part and nothing else; the export that started it
// writes the run's other outputs.
void keepToThePart(Options& o, const PartArgument& part) {
    o.headlessOptions.outDir.clear();
    o.headlessOptions.finalShot = false;
    o.headlessOptions.notesFile.clear();
    o.headlessOptions.audioFile.clear();
    o.traceFile.clear();
    o.poster = part.sound && !o.poster.empty() ? part.file + ".png" : "";
    std::signal(SIGPIPE, SIG_IGN);  // the progress pipe's reader gone: a write error, not death
}

// The display --show runs must load as the load step loads it; otherwise
// the reason goes to stderr and the program stops with status 1.
DisplayFile checkDisplay(const std::string& name, Files& files) {
    std::string reason;
    auto saved = readDisplay(files, name, &reason);
    if (!saved) fail("cannot load the display " + name + ".fir: " + reason, 1);
    return saved->display;
}

// --show: the keys that run the display, then the user's script once its
// menu waits; the show's place in the run comes back in `plan`. A folder
// in the name makes the run work in that folder. A link's display is read
// from the link, and stands in the folder as display "link".
std::vector<ScriptItem> showRun(const Options& o, std::vector<ScriptItem> user, DiskFiles& disk,
                                std::unique_ptr<LinkedDisplayFiles>& linked, ShowPlan& plan, bool fromShow) {
    std::string show;
    if (isDisplayLink(o.show)) {
        std::string reason;
        const auto saved = readDisplayLink(o.show, &reason);
        if (!saved) fail("--show: cannot open the link: " + reason, 1);
        show = "link";
        linked = std::make_unique<LinkedDisplayFiles>(disk, show, *saved);
    } else {
        const NamedDisplay named = namedDisplay(o.show, o.folder);
        disk = DiskFiles(named.folder);
        show = named.name;
    }
    Files& files = linked ? static_cast<Files&>(*linked) : disk;
    if (show.empty()) fail("--show " + o.show + ": no display name");
    bool music = true;  // the demo always has music
    if (show != "demo") music = !checkDisplay(show, files).songs.empty();
    auto script = showScript(show, music);
    // The plan takes a run of its own: only the video and {at S} use it.
    const bool timed = std::any_of(user.begin(), user.end(),
                                   [](const ScriptItem& item) { return item.timing == ScriptItem::Timing::At; });
    if (o.workerPart) {
        // A worker's video is the one the export found.
        plan.start = o.workerPart->from;
        plan.end = o.workerPart->to;
    } else if (!o.video.empty() || timed) {
        plan = planShow(script, files, o.headlessOptions, FadeSeconds);
    }
    // {at S} counts from the video's start; a time the script would only
    // reach once the show has begun is refused, not moved.
    const double start = plan.start > 0 ? static_cast<double>(plan.start) / RunRecorder::FramesPerSecond : 0;
    for (ScriptItem& item : user) {
        if (item.timing != ScriptItem::Timing::At) continue;
        if (fromShow)
            item.seconds += start;
        else if (item.seconds < start)
            fail("{at " + number(item.seconds) + "} is before the show, which starts at " + number(start) + " s");
    }
    appendAfterShow(script, std::move(user));
    return script;
}

}  // namespace

int runHeadless(Options o, std::span<char* const> argv) {
    const auto& part = o.workerPart;
    if (part) keepToThePart(o, *part);
    DiskFiles files(o.folder);
    auto state = std::make_unique<State>();

    std::vector<ScriptItem> script;
    try {
        script = parseKeyScript(o.keys);
    } catch (const ScriptError& e) {
        fail(e.what());
    }
    checkFiles(o, script);
    // What a run killed before its end left beside these outputs (the
    // video's own are cleared by its export).
    if (!part)
        for (const std::string* output :
             {&o.headlessOptions.notesFile, &o.headlessOptions.audioFile, &o.traceFile, &o.poster})
            if (!output->empty()) clearDebrisOf(*output);
    const SavedDisplay shared = o.open.empty() ? SavedDisplay{} : openedLink(o.open);
    ShowPlan plan;
    const bool fromShow = !o.show.empty() && o.videoFrom != "start";
    std::unique_ptr<LinkedDisplayFiles> linked;
    if (!o.show.empty()) script = showRun(o, std::move(script), files, linked, plan, fromShow);
    if (!o.video.empty() || !o.headlessOptions.audioFile.empty()) {
        // A signal ignored from the start (a background job) stays so.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            if (std::signal(sig, interruptRun) == SIG_IGN) std::signal(sig, SIG_IGN);
        o.headlessOptions.interrupted = &runInterrupted;
    }
    OutputFile traceFile;
    OutputFileBuffer traceBuffer(traceFile);
    std::ostream trace(&traceBuffer);
    if (!o.traceFile.empty())
        if (auto why = traceFile.open(o.traceFile); !why.empty())
            fail("cannot write the trace " + o.traceFile + ": " + why);
    // A run cut short keeps the trace up to then.
    struct KeepTrace {
        OutputFile& file;
        ~KeepTrace() {
            if (file.isOpen()) file.finish();
        }
    } keepTrace{traceFile};
    VideoExport video(o, plan, fromShow, part, {argv.begin() + 1, argv.end()}, argv[0], runInterrupted);
    if (video.status()) return *video.status();
    o.headlessOptions.recorder = video.recorder();

    HeadlessBackend backend(std::move(script), o.headlessOptions);
    Machine machine(backend, linked ? static_cast<Files&>(*linked) : files);
    if (traceFile.isOpen()) machine.setTrace(&trace);
    try {
        backend.attach(machine);
    } catch (const OutputError& e) {
        video.abandon("");
        fail(e.what());
    }
    int status = 0;
    std::optional<std::string> failed;  // an output that could not be written
    bool withVideo = true;
    try {
        Step first = Step::Title;
        if (!o.open.empty()) {
            openSharedDisplay(shared, *state, machine, linkHasWord(o.open, LoopWord));
            first = Step::LinkSummary;
        }
        if (o.screensaver)
            runScreensaver(*state, machine, o.saver, std::cerr);
        else
            run(*state, machine, first);
    } catch (const ProgramEnd& end) {
        if (!end.program.empty()) std::cout << "run: " << end.program << "\n";
    } catch (const ScriptEnd&) {
    } catch (const RunTimeout&) {
        video.done();
        std::cerr << "starvello: gave up after " << o.headlessOptions.maxSeconds << " virtual seconds\n";
        if (video.cutShort()) std::cerr << "starvello: the video " << o.video << " was cut short by --max-seconds\n";
        status = 3;
    } catch (const BankMissing& e) {
        video.done();
        std::cerr << e.message << "\n";
        status = 1;
        withVideo = false;  // nothing ran: no video
    } catch (const VideoError& e) {
        return video.abandon(e.what());
    } catch (const RunInterrupted&) {
        if (video.recording()) return video.abandon("interrupted");
        std::cerr << "starvello: interrupted\n";
        status = 1;
    } catch (const OutputError& e) {
        failed = e.what();
    }
    try {
        try {
            backend.finish();
        } catch (const OutputError& e) {
            if (!failed) failed = e.what();
        }
        if (traceFile.isOpen()) {
            trace.flush();
            const std::string why = traceFile.finish();
            if (!why.empty() && !failed) failed = "cannot write the trace " + o.traceFile + ": " + why;
        }
        // An output that could not be written: the run is cut short, and
        // so is the video.
        if (failed) {
            if (video.recording()) return video.abandon(*failed);
            video.done();
            std::cerr << "starvello: " << *failed << "\n";
            return 1;
        }
        if (withVideo) video.finish();
    } catch (const VideoError& e) {
        return video.abandon(e.what());
    }
    video.done();
    return status;
}

}  // namespace sv
