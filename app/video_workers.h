// The export in segments (video/segments.h) as processes: this
// program run again once per worker, with the same command line, each handed
// its part (app/worker_part.h) and writing it into a folder beside the
// video. One worker encodes the sound; the others the pictures, the
// stretches they take from a queue in order, each the next one as soon as it
// is done with one, so that a slower core takes fewer. Then the join,
// and the video renamed into place. A failing worker, or SIGINT or SIGTERM,
// stops them all and removes the folder.
#pragma once

#include "video/export_progress.h"
#include "video/segments.h"

#include <csignal>
#include <string>
#include <vector>

namespace sv {

// A new folder beside `path` for the parts, so they share its disk, and
// its descriptor, locked for as long as it is open (the export's and its
// workers'). Throws VideoError when there can be none.
struct PartsFolder {
    std::string path;
    int lock = -1;
};
PartsFolder makePartsFolder(const std::string& path);

struct WorkerExport {
    std::string path;    // the video
    PartsFolder folder;  // for the parts (makePartsFolder); removed and closed at the end
    std::string poster;  // the poster's file, or empty
    SegmentPlan plan;
    JoinSettings join;                  // its output is chosen here
    std::vector<std::string> args;      // the command line the workers repeat, without the program's name
    std::string program = "starvello";  // argv[0] for the workers
};

// Runs the workers and the join. Returns an empty string, or what failed
// (nothing is then left behind). `interrupted` is polled while waiting.
// When a worker could not start for want of processes (EAGAIN: `ulimit -u`),
// `*started` is set to how many of the pictures' workers could.
std::string exportInWorkers(const WorkerExport& job, ExportProgress& progress,
                            const volatile std::sig_atomic_t& interrupted, int* started = nullptr);

// In a worker: reports `frames` of its part done, as one std::int64_t on
// WorkerProgressFd (nothing when not run as one).
void reportWorkerProgress(std::int64_t frames);

// In a worker: the next stretch from the export's queue (WorkerQueueFd), or
// nothing once it is empty. Throws VideoError when the queue holds no stretch.
std::optional<FrameStretch> takeQueuedStretch();

}  // namespace sv
