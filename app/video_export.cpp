#include "app/video_export.h"

#include "app/video_workers.h"
#include "machine/png_file.h"
#include "video/segments.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace sv {

VideoExport::VideoExport(const Options& o, const ShowPlan& plan, bool fromShow, const std::optional<PartArgument>& part,
                         std::vector<std::string> args, std::string program,
                         const volatile std::sig_atomic_t& interrupted)
    : poster_(o.poster) {
    if (o.video.empty()) return;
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
    const SegmentPlan segments =
        frames > 0 && !o.keysGiven && !part ? planSegments(frames, usableCores(), o.videoWorkers) : SegmentPlan{};
    if (part) {
        settings.part = part->part;
        settings.threads = part->threads;
        settings.progress = [part](double, std::int64_t n) {
            if (!part->part.sound && (n % 30 == 0 || n == part->part.end))
                reportWorkerProgress(
                    std::clamp(n - part->part.first, std::int64_t{0}, part->part.end - part->part.first));
        };
    } else if (segments.workers() > 1) {
        WorkerExport job;
        job.path = o.video;
        try {
            job.folder = makePartsFolder(o.video);
        } catch (const VideoError& e) {
            fail(e.what());
        }
        job.poster = o.poster;
        job.plan = segments;
        job.join.format = *videoFormatFor(o.video);
        job.join.chapters = settings.chapters;
        job.join.from = settings.from;
        job.join.frames = frames;
        job.args = std::move(args);
        job.program = std::move(program);
        const std::string error = exportInWorkers(job, *progress_, interrupted);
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
