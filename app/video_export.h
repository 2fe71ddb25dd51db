// The video of a headless run (--video): which stretch of the run it holds,
// and whether workers encode it at once in segments before the run or one
// encoder records it during the run; then its poster.
#pragma once

#include "app/options.h"
#include "app/show_plan.h"
#include "app/worker_part.h"
#include "video/export_progress.h"
#include "video/video_writer.h"

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sv {

// The video of a show ends this long after its last firework, the sound
// fading out over it.
constexpr double FadeSeconds = 2;

class VideoExport {
public:
    // Starts the export of `o.video` (nothing without it). With workers the
    // whole video is made here, before the run, which then goes on for its
    // other outputs; otherwise the writer is made that the run records into
    // (`recorder()`). `part` is set in a worker. Exits with a message when
    // the video cannot be started; `status()` is then set when the export
    // has already ended the run.
    VideoExport(const Options& o, const ShowPlan& plan, bool fromShow, const std::optional<PartArgument>& part,
                std::vector<std::string> args, std::string program, const volatile std::sig_atomic_t& interrupted);

    // Set when the workers failed: the run ends with it.
    std::optional<int> status() const { return status_; }
    // The recorder the run feeds, or null.
    RunRecorder* recorder() { return writer_.get(); }
    bool recording() const { return writer_ != nullptr; }
    // Whether the run was cut short before the video's end.
    bool cutShort() const { return writer_ && !writer_->complete(); }

    // The run's end, for the progress line.
    void done();
    // A failed run: the partial video goes with the writer; `why` on stderr.
    // Returns the run's status, 1.
    int abandon(const std::string& why);
    // Writes the video's end and the poster. Throws VideoError, and exits
    // with status 1 when the poster cannot be written.
    void finish();

private:
    std::unique_ptr<ExportProgress> progress_;
    std::unique_ptr<VideoWriter> writer_;
    std::string poster_;  // still to write after the run
    std::optional<int> status_;
};

}  // namespace sv
