// The video file behind --video: the recorded run's pictures and sound,
// encoded and muxed with FFmpeg's libraries (H.264 and AAC in .mp4, VP9 and
// Opus in .webm). The file is written under a temporary name beside FILE and
// renamed into place when it is whole. Only this folder sees FFmpeg.
#pragma once

#include "machine/recorder.h"
#include "video/video_picture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

enum class VideoFormat { Mp4, WebM };

// The format FILE's extension asks for (.mp4 or .webm, any case).
std::optional<VideoFormat> videoFormatFor(std::string_view path);

// How much the encoder may lose for a smaller file: its constant quality.
enum class VideoQuality { Small, Normal, High };
std::optional<VideoQuality> parseVideoQuality(std::string_view text);

// A video that cannot be started, encoded or written.
struct VideoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A chapter of the video: its title, from grid frame `start` of the run on.
struct VideoChapter {
    std::string title;
    std::int64_t start = 0;
};

// A stretch of the video's frames, [first, end), counted from its start.
struct FrameStretch {
    std::int64_t first = 0, end = 0;
};

// One worker's share of a video encoded in stretches at once (segments.h):
// only some stretches of the video's frames, each from a key frame, or only
// its sound. `take` hands out the stretches in order: the first when the run
// starts, each next one when the run reaches the end of the last (nothing:
// the part is done). Written to `file` with every timestamp as the whole
// video has it: pictures as Matroska (milliseconds, nearer to each frame's
// time than to any other's), the sound as MP4 (exact on its own time base,
// its priming and end kept).
struct VideoPart {
    std::string file;
    bool sound = false;
    std::function<std::optional<FrameStretch>()> take;
};

struct VideoSettings {
    std::string path;
    VideoSize size;
    VideoQuality quality = VideoQuality::Normal;
    int threads = 0;  // encoder threads; 0: every core
    // The stretch of the run's grid the video holds: frames from `from`
    // (its time 0) up to `to`, exclusive (-1: to the run's end), and the
    // sound of the same time. The sound fades out over the last
    // `fadeSeconds` before `to`.
    std::int64_t from = 0;
    std::int64_t to = -1;
    double fadeSeconds = 0;
    std::vector<VideoChapter> chapters;  // in order; each lasts until the next
    bool poster = false;                 // keep the busiest picture (poster())
    std::optional<VideoPart> part;       // write only this part of `path`'s video
    // Called for every grid frame recorded: virtual seconds of video, frames.
    std::function<void(double seconds, std::int64_t frames)> progress;
};

// H.264 pictures that repeat on the grid go to the encoder once, and the
// repeats are made without it (repeated_frames.h); but a picture that lasts
// StillFrames or more goes to the encoder up to StillRefinements times
// more, which it spends on sharpening the still. Fewer leave a still's
// quality to where the key frames fall: a part's video would then differ
// from the single encoder's by more than 0.2 dB.
constexpr std::int64_t StillFrames = 3;
constexpr std::int64_t StillRefinements = 16;

// The encoder settings, for comparing with FFmpeg's own encoder.
struct EncoderSettings {
    std::string codec;                                         // FFmpeg's encoder name
    std::vector<std::pair<std::string, std::string>> options;  // its private options
};
EncoderSettings videoEncoderSettings(VideoFormat format, VideoQuality quality = VideoQuality::Normal);

class VideoWriter : public RunRecorder {
public:
    // Opens the encoders and the temporary file; throws VideoError when the
    // extension, an encoder or the folder is not usable.
    explicit VideoWriter(VideoSettings settings);
    // Removes the temporary file unless finish() has put it in place.
    ~VideoWriter() override;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // RunRecorder; each throws VideoError when writing fails.
    void frame(std::int64_t index, const Screen& screen) override;
    void audio(std::span<const std::int16_t> samples) override;
    bool hearsSound() const override { return !settings_.part || settings_.part->sound; }
    void end(double seconds, const Screen& screen) override;

    // Flushes the encoders, writes the file's index and renames it into
    // place. Throws VideoError (the temporary file is then removed).
    void finish();

    struct Stats {
        std::int64_t frames = 0;    // of the video, on the 60-per-second grid
        std::int64_t pictures = 0;  // distinct pictures, each converted once
        double seconds = 0;         // the run's length
    };
    Stats stats() const { return stats_; }
    // Whether the video reached its end (settings.to) before the run's.
    bool complete() const { return closed_ && settings_.to >= 0; }

    // The picture with the most lit pixels, at the frame's size (bars
    // included); empty unless settings.poster.
    RgbImage poster() const;

private:
    struct Codec;
    void encode(const TimedPicture& picture);
    // Converts `picture` and sends it as the video's frames [first, first +
    // frames), the first of them a key frame when `key`.
    void send(const RgbImage& picture, std::int64_t first, std::int64_t frames, bool key);
    // A part's: whether frame `n` of the video is its own, taking the next
    // stretch when `n` is past the last one's end.
    bool ownFrame(std::int64_t n);
    void closePictures(std::int64_t endIndex, std::optional<RgbImage> final);

    VideoSettings settings_;
    std::unique_ptr<Codec> codec_;
    ScreenWatch watch_;
    PictureSequence pictures_;
    PictureConverter converter_;
    Stats stats_;
    bool ended_ = false;
    bool closed_ = false;                  // the last picture is encoded
    std::int64_t heard_ = 0;               // samples of the run so far
    std::vector<FrameStretch> stretches_;  // a part's, taken so far
    bool allTaken_ = false;
    std::int64_t partFrames_ = 0;  // of its stretches, the run has reached
    RgbImage busiest_;
    std::int64_t busiestLit_ = -1;
};

}  // namespace sv
