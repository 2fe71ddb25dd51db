// The export in segments (video/segments.h) as processes: this
// program run again once per part, with the same command line and a hidden
// --video-part naming the part, each writing its part into a folder beside
// the video; then the join, and the video renamed into place. A failing
// worker, or SIGINT or SIGTERM, stops them all and removes the folder.
#pragma once

#include "video/export_progress.h"
#include "video/segments.h"

#include <csignal>
#include <string>
#include <vector>

namespace sv {

// A new folder beside `path` for the parts, so they share its disk.
// Throws VideoError when there can be none.
std::string makePartsFolder(const std::string& path);

struct WorkerExport {
    std::string path;    // the video
    std::string folder;  // for the parts (makePartsFolder); removed at the end
    std::string poster;  // the poster's file, or empty
    SegmentPlan plan;
    JoinSettings join;                  // its output is chosen here
    std::vector<std::string> args;      // the command line the workers repeat, without the program's name
    std::string program = "starvello";  // argv[0] for the workers
};

// The worker's end of the progress pipe: a worker writes the frames of its
// part done so far there, as one std::int64_t at a time.
constexpr int WorkerProgressFd = 3;

// Runs the workers and the join. Returns an empty string, or what failed
// (nothing is then left behind). `interrupted` is polled while waiting.
std::string exportInWorkers(const WorkerExport& job, ExportProgress& progress,
                            const volatile std::sig_atomic_t& interrupted);

// In a worker: reports `frames` of its part done (nothing when not run as one).
void reportWorkerProgress(std::int64_t frames);

}  // namespace sv
