// A video encoded in stretches at once. The run is deterministic and
// replays quickly, so each worker replays it and encodes only its own
// stretches of the video's frames, each from a key frame, taking the next
// stretch as soon as it is done with one; one more worker encodes the
// sound. The stretches get shorter towards the end, so the workers end
// together however fast each runs. The parts
// are then joined into the video's file without encoding anything again:
// the same stream, chapters and index the single encoder writes, with a key
// frame more at each cut.
#pragma once

#include "video/video_writer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

struct SegmentPlan {
    int threads = 1;  // encoder threads of each worker
    int workers = 1;
    std::vector<std::int64_t> starts{0};  // the first frame of each stretch, from 0 up
    int stretches() const { return static_cast<int>(starts.size()); }
    // Stretch k ends where k + 1 starts; the last one at the video's end.
    std::int64_t end(int k, std::int64_t frames) const {
        return k + 1 < stretches() ? starts[static_cast<std::size_t>(k) + 1] : frames;
    }
};

// The shortest video worth a worker of its own: each starts an encoder,
// replays the run and costs key frames.
constexpr std::int64_t MinStretchFrames = 8 * RunRecorder::FramesPerSecond;
// The shortest stretch but the first: each costs a key frame.
constexpr std::int64_t MinPieceFrames = RunRecorder::FramesPerSecond;

// How `frames` of video are shared on a machine of `cores`: among `workers`
// (0: as many as suit the cores and `memoryWorkers`, when that is above 0),
// fewer when the video is too short for them. With `changes`
// (ShowPlan::changes from the video's first frame on) the stretches are
// measured in the encoder's work, else in frames: first one of most of a
// share for each worker, then shorter and shorter ones for the rest.
SegmentPlan planSegments(std::int64_t frames, int cores, int workers, std::span<const float> changes = {},
                         int memoryWorkers = 0);

// The cores this process may run on.
int usableCores();

// The memory available now, from /proc/meminfo (0: not known).
std::int64_t availableMemory();

// About the memory a worker takes for a video of `size`, measured: 45 MB
// and 21 bytes a pixel (89 MB at 1600x1200, 222 MB at 3840x2160).
std::int64_t workerMemory(VideoSize size);

// How many workers of `size` the memory takes: together at most half of
// `available` and at most 2 GiB, so that an export never makes the machine
// swap, nor takes all of a large one; at least 1 (one encoder). 0 when
// `available` is not known.
int workersForMemory(VideoSize size, std::int64_t available);

// What the joined video is: its format, its chapters (grid frames of the
// run, as VideoSettings has them, and the video's first frame `from`) and
// its length in frames.
struct JoinSettings {
    std::string name;    // the video's, for messages
    std::string output;  // the file written (a temporary name: the caller renames it)
    VideoFormat format = VideoFormat::Mp4;
    std::vector<VideoChapter> chapters;
    std::int64_t from = 0;
    std::int64_t frames = 0;
};

// Writes the video parts' pictures, in the order of their frames (each part
// holds some stretches of them), and the sound part's sound into one file.
// Throws VideoError when a part is missing or does not fit the others, when
// the parts do not hold each frame once, or when writing fails.
void joinParts(const JoinSettings& settings, std::span<const std::string> videoParts, const std::string& soundPart);

}  // namespace sv
