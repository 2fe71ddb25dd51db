// The pictures of an exported video: the screen scaled to the frame size and
// converted to planar YUV 4:2:0 (BT.709, limited range), and the sequence of
// distinct pictures on the 60-per-second grid. Pure: no codec here.
#pragma once

#include "machine/screen.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sv {

// A video's frame. A 16:9 frame holds the 4:3 picture centred between
// black bars.
struct VideoSize {
    int width = 1600;
    int height = 1200;
    bool operator==(const VideoSize&) const = default;
    int pictureWidth() const { return height * 4 / 3; }
    int barWidth() const { return (width - pictureWidth()) / 2; }
};

// "WxH" for a size a video may have, nullopt otherwise: 4:3 with the width
// a multiple of 80 (so the 80 text columns share it evenly; the height is
// then even too), from 320x240; or 16:9 with the height a multiple of 180
// (the picture between the bars is then such a 4:3 size), from 640x360.
// Either within H.264 level 5.2 (see fitsLevel52).
std::optional<VideoSize> parseVideoSize(std::string_view text);

// Whether an H.264 decoder of level 5.2, the highest most devices have,
// takes this size at 60 frames a second: at most 34,560 macroblocks a
// frame (2,073,600 a second). 3840x2160 does; 4:3 goes up to 3360x2520.
bool fitsLevel52(VideoSize size);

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
// the picture's size by nearest source pixel, so each screen pixel becomes a
// block and every text cell gets the same width, and converts it; the bars
// of a 16:9 frame are black. Keeps its scratch rows from one picture to the
// next.
class PictureConverter {
public:
    explicit PictureConverter(VideoSize frame) : size_{frame.pictureWidth(), frame.height}, bar_(frame.barWidth()) {}
    void operator()(const RgbImage& picture, const YuvPlanes& out);

private:
    void prepare(int sourceWidth, int sourceHeight);
    VideoSize size_;  // the picture's, without the bars
    int bar_ = 0;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    std::vector<int> xs_, ys_;                // source column of each frame column, source row of each frame row
    std::vector<std::uint8_t> luma_;          // one frame row per source row
    std::vector<std::uint16_t> uSum_, vSum_;  // per source row: the two source pixels of each chroma column, added
    std::vector<Yuv> line_;                   // one source row, converted
};

// The screen's picture as the video shows it, in RGB at the frame's size
// (bars included): the poster.
RgbImage framePicture(const RgbImage& picture, VideoSize frame);

// How many of the picture's pixels are lit (not black).
std::int64_t litPixels(const RgbImage& picture);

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
