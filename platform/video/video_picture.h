// The pictures of an exported video: the screen scaled to the frame size and
// converted to planar YUV 4:2:0 (BT.709, limited range), and the sequence of
// distinct pictures on the 60-per-second grid. Pure: no codec here.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sv {

struct VideoSize {
    int width = 1600;
    int height = 1200;
    bool operator==(const VideoSize&) const = default;
};

// "WxH" for a size a video may have: 4:3, the width a multiple of 80 (so the
// 80 text columns share it evenly; the height is then even too), from
// 320x240 to 3840x2880. nullopt otherwise.
std::optional<VideoSize> parseVideoSize(std::string_view text);

// Y, Cb and Cr of a 0xRRGGBB colour.
struct Yuv {
    std::uint8_t y, u, v;
};
Yuv toYuv(std::uint32_t rgb);

// Where a converted frame goes: three planes with their strides, the chroma
// planes half the size each way.
struct YuvPlanes {
    std::span<std::uint8_t> y, u, v;
    int yStride = 0, uStride = 0, vStride = 0;
};

// Scales a rendered screen (320 x 200, or 640 x 200 for 80-column text) to
// the frame size by nearest source pixel, so each screen pixel becomes a
// block and every text cell gets the same width, and converts it. Keeps its
// scratch rows from one picture to the next.
class PictureConverter {
public:
    explicit PictureConverter(VideoSize size) : size_(size) {}
    void operator()(const RgbImage& picture, const YuvPlanes& out);

private:
    void prepare(int sourceWidth, int sourceHeight);
    VideoSize size_;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    std::vector<int> xs_, ys_;                // source column of each frame column, source row of each frame row
    std::vector<std::uint8_t> luma_;          // one frame row per source row
    std::vector<std::uint16_t> uSum_, vSum_;  // per source row: the two source pixels of each chroma column, added
    std::vector<Yuv> line_;                   // one source row, converted
};

// A picture of the video and the grid frames it covers.
struct TimedPicture {
    RgbImage picture;
    std::int64_t start = 0;   // grid index of its first frame
    std::int64_t length = 0;  // grid frames it lasts
};

// Turns the grid of screens into distinct pictures: a frame whose picture is
// the same as the one before it adds no picture, it only makes that one last.
class PictureSequence {
public:
    // The picture at grid index `index` (indices only grow). When it differs
    // from the current one, that one is finished and returned.
    std::optional<TimedPicture> offer(std::int64_t index, RgbImage picture);
    // Puts `picture` in place of the current one, keeping its start: the
    // screen changed again at the very instant of its frame.
    void replace(RgbImage picture) { current_.picture = std::move(picture); }
    // The current picture, lasting up to `endIndex` (exclusive); the
    // sequence is empty again afterwards.
    std::optional<TimedPicture> finish(std::int64_t endIndex);
    // Ends the sequence with `final`, the screen as the run left it at grid
    // index `last` (even when it changed at the very instant of that frame),
    // lasting one frame. The pictures still to encode, in order.
    std::vector<TimedPicture> close(std::int64_t last, RgbImage final);
    bool empty() const { return !started_; }
    std::int64_t start() const { return current_.start; }

private:
    TimedPicture current_;
    bool started_ = false;
};

// Whether the graphics screen stands as it did at the last look (mode,
// colours, pixels), so that a frame of an unchanged screen needs no picture
// made. Text screens always count as changed: blinking changes them too.
class ScreenWatch {
public:
    bool unchanged(const Screen& screen);

private:
    std::optional<Screen> last_;  // the last graphics screen looked at
};

// The grid index of the frame on show at `seconds`: the last k with
// k / 60 <= seconds, compared exactly as the clock compares them.
std::int64_t frameAt(double seconds, int framesPerSecond);

// The screen's picture at grid index `index`, blinking text in its phase of
// that instant.
RgbImage gridPicture(const Screen& screen, std::int64_t index, int framesPerSecond);

}  // namespace sv
