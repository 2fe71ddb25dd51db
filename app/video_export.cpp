#include "app/video_export.h"

#include "app/video_workers.h"
#include "machine/output_file.h"
#include "machine/png_file.h"
#include "video/segments.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace sv {

namespace {

// Whether the folder of `o.video` has room for the workers' parts of a
// video of `frames`: until the join is done they take about the video's size
// again, twice its size in all. Its size is guessed high: the demo at
// 1600x1200 in high quality takes 82 kB a second (12 of them the sound), at
// 320x240 29 kB. Without the room, one encoder, which needs only the video's.
bool roomForParts(const Options& o, std::int64_t frames) {
    const auto slash = o.video.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : o.video.substr(0, slash);
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0) return true;  // the export then says what is wrong
    const double pixels = static_cast<double>(o.videoSize.width) * o.videoSize.height;
    const double perSecond = 16e3 + 150e3 * std::sqrt(pixels / (1600.0 * 1200));
    const double needed = 2 * perSecond * static_cast<double>(frames) / RunRecorder::FramesPerSecond;
    const double free = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
    if (free >= needed) return true;
    std::cerr << "starvello: " << std::llround(free / 1e6) << " MB free beside " << o.video << "; workers need about "
              << std::llround(needed / 1e6) << " MB for their parts: one encoder\n";
    return false;
}

}  // namespace

VideoExport::VideoExport(const Options& o, const ShowPlan& plan, bool fromShow, const std::optional<PartArgument>& part,
                         std::vector<std::string> args, std::string program,
                         const volatile std::sig_atomic_t& interrupted)
    : poster_(o.poster) {
    if (o.video.empty()) return;
    // What an export to this name killed before its end left beside it.
    if (!part) clearDebrisOf(o.video);
    const double limit = o.maxSecondsGiven ? o.headlessOptions.maxSeconds : 0;
    progress_ = std::make_unique<ExportProgress>(stderr, limit);
    VideoSettings settings;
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
    const double expected = planned > 0 ? static_cast<double>(planned) / RunRecorder::FramesPerSecond : 0;
    progress_->expect(expected, limit);
    settings.progress = [p = progress_.get()](double t, std::int64_t n) { p->update(t, n); };
    // In segments at once when the video's length is known before the run
    // (a whole show, or a whole run the limit did not cut) and the run
    // changes no file (no keys).
    const std::int64_t frames = fromShow ? (plan.start >= 0 && plan.end > plan.start ? plan.end - plan.start : 0)
                                : o.maxSecondsGiven ? 0
                                                    : plan.runFrames;
    // Stretches of about the same work, as many as the cores and the memory take.
    std::span<const float> changes(plan.changes);
    changes = changes.subspan(std::min<std::size_t>(changes.size(), static_cast<std::size_t>(settings.from)));
    const int memoryWorkers = workersForMemory(o.videoSize, availableMemory());
    const SegmentPlan segments = frames > 0 && !o.keysGiven && !part
                                     ? planSegments(frames, usableCores(), o.videoWorkers, changes, memoryWorkers)
                                     : SegmentPlan{};
    if (part) {
        // A worker: the pictures of the stretches it takes from the queue,
        // or the sound (with the poster, which looks at every picture).
        settings.part = VideoPart{part->file, part->sound, part->sound ? nullptr : takeQueuedStretch};
        settings.threads = part->threads;
        settings.poster = part->sound && !o.poster.empty();
        settings.progress = nullptr;
        if (!part->sound) settings.progress = [](double, std::int64_t n) { reportWorkerProgress(n); };
    } else if (segments.workers > 1 && roomForParts(o, frames)) {
        WorkerExport job;
        job.path = o.video;
        job.poster = o.poster;
        job.plan = segments;
        job.join.format = *videoFormatFor(o.video);
        job.join.chapters = settings.chapters;
        job.join.from = settings.from;
        job.join.frames = frames;
        job.args = std::move(args);
        job.program = std::move(program);
        std::string error;
        bool oneEncoder = false;
        // Too few processes left for every worker (ulimit -u): as many
        // workers as could start, and with fewer than two, one encoder.
        for (int started = -1;; started = -1) {
            try {
                job.folder = makePartsFolder(o.video);
            } catch (const VideoError& e) {
                fail(e.what());
            }
            error = exportInWorkers(job, *progress_, interrupted, &started);
            const int workers = started;
            if (started < 0 || workers >= job.plan.workers) break;
            if (workers < 2) {
                std::cerr << "starvello: too few processes for workers (ulimit -u): one encoder\n";
                oneEncoder = true;
                break;
            }
            std::cerr << "starvello: processes for " << workers << " workers only (ulimit -u)\n";
            job.plan = planSegments(frames, usableCores(), workers, changes);
        }
        if (!oneEncoder) {
            progress_->done();
            if (!error.empty()) {
                std::cerr << "starvello: " << error << "; the unfinished video was removed\n";
                status_ = 1;
                return;
            }
            // The video is in place: the run goes on for its other outputs.
            progress_.reset();
            poster_.clear();
            return;
        }
    }
    try {
        writer_ = std::make_unique<VideoWriter>(std::move(settings));
    } catch (const VideoError& e) {
        fail(e.what());
    }
}

void VideoExport::done() {
    if (progress_) progress_->done();
}

int VideoExport::abandon(const std::string& why) {
    done();
    writer_.reset();  // its temporary file goes with it
    if (!why.empty()) std::cerr << "starvello: " << why << "; the unfinished video was removed\n";
    return 1;
}

void VideoExport::finish() {
    if (!writer_) return;
    writer_->finish();
    if (!poster_.empty() && !writePng(poster_, writer_->poster())) fail("cannot write the poster " + poster_, 1);
}

}  // namespace sv
