// A worker's part of a video export (app/video_workers.h) as one word, and
// back: "queue:THREADS:FROM:TO:FILE" for a worker that encodes pictures, the
// stretches it takes from the export's queue as it goes, or
// "sound:FROM:TO:FILE" for the one that encodes the sound; FROM and TO are
// the grid frames of the run the video holds, as the export found them, and
// FILE is a name in the export's folder of parts. The export hands it to the
// worker in the environment, with the folder, the queue and the progress
// pipe as descriptors.
#pragma once

#include "video/video_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sv {

struct PartArgument {
    std::string file;    // the part it writes
    bool sound = false;  // the sound, or pictures
    int threads = 1;     // the pictures' encoder threads
    // The video's grid frames of the run, [from, to): the worker need not
    // run the show once more to find them.
    std::int64_t from = 0, to = 0;
};

std::string partArgument(const PartArgument& part);

// The part `text` names, or nothing when it names none (or a file is not
// one name: no '/', not "." or "..").
std::optional<PartArgument> parsePartArgument(std::string_view text);

// What an export passes each worker: the progress pipe's writing end, its
// folder of parts (locked by the export for as long as it lives), the
// queue's reading end, and the environment variable holding the part.
constexpr int WorkerProgressFd = 3;
constexpr int WorkerFolderFd = 4;
constexpr int WorkerQueueFd = 5;
constexpr const char* WorkerPartVariable = "STARVELLO_VIDEO_PART";
// The folder of parts as a worker names it: through its descriptor.
std::string workerFile(const std::string& name);

// In a worker, before it opens anything: its part, the files paths into
// the export's folder. Nothing when the variable is not set. When it is but
// the descriptors are not an export's (the pipes, and a folder some live
// export holds locked), names the fault and exits with status 2.
std::optional<PartArgument> workerPart();

}  // namespace sv
