/*
 * Checks video sizes, scales RGB pictures to a frame as planar YUV with chroma at half size, and
 * groups equal pictures into runs with a start and a length in frames. The converter and
 * framePicture() both pick source pixels through sourceIndex(). PictureSequence holds one open
 * picture, whose length is known only when a different one arrives or the sequence ends. Times and
 * frame numbers are tied together by frameAt() and gridPicture().
 */
#include "video/video_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace sv {

// Accepts width x height in plain digits, and only 4:3 widths in steps of 80 or 16:9 heights in
// steps of 180, so both sides are even. 1600x1200 passes as 4:3 (4800 = 4800) and 1920x1080 as
// 16:9 (17280 = 17280).
std::optional<VideoSize> parseVideoSize(std::string_view text) {
    auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view digits) -> std::optional<int> {
        int v = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // The end must be reached, so trailing characters or a second x are refused. A number too
        // large for int is refused through ec.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return v;
    };
    auto w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    // Bounded before any product is taken.
    if (!w || !h || *w < 320 || *w > 7680 || *h < 240 || *h > 4320) return std::nullopt;
    VideoSize size{*w, *h};
    const bool fourByThree = *w % 80 == 0 && *h * 4 == *w * 3;
    const bool sixteenByNine = *h % 180 == 0 && *h * 16 == *w * 9;
    if (!(fourByThree || sixteenByNine) || !fitsLevel52(size)) return std::nullopt;
    return size;
}

// Counts 16 x 16 blocks, partial ones as whole, against the level's blocks a second shared over 60
// frames: 34560 each. 3840x2160 has 240 * 135 = 32400 and fits.
bool fitsLevel52(VideoSize size) {
    const long blocks = static_cast<long>((size.width + 15) / 16) * ((size.height + 15) / 16);
    return blocks <= 2073600 / 60;
}

// Ignores the top byte. The divisors scale the blue and red differences to -0.5 to 0.5, so pure
// blue gets Cb 128 + 112 = 240, while black is 16, 128, 128.
Yuv toYuv(std::uint32_t rgb) {
    // BT.709 luma weights, limited range: Y 16-235, Cb and Cr 16-240.
    constexpr double Kr = 0.2126, Kb = 0.0722;
    double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    double luma = Kr * r + (1 - Kr - Kb) * g + Kb * b;
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return {byte(16 + 219 * luma), byte(128 + 224 * (b - luma) / (2 * (1 - Kb))),
            byte(128 + 224 * (r - luma) / (2 * (1 - Kr)))};
}

namespace {

// Colours seen so far, keyed by the top two bits of each channel: exact for
// the screen's colours (every channel is 00, 55, AA or FF), and checked, so
// any other colour is converted on its own.
class ColourCache {
public:
    Yuv operator()(std::uint32_t rgb) {
        // Six bits, red highest: AA55FF gives 10 01 11, entry 39.
        auto key = static_cast<std::size_t>(((rgb >> 18) & 0x30) | ((rgb >> 12) & 0x0C) | ((rgb >> 6) & 0x03));
        Entry& e = entries_[key];
        if (!e.valid || e.rgb != rgb) e = {rgb, toYuv(rgb), true};
        return e.yuv;
    }

private:
    struct Entry {
        std::uint32_t rgb = 0;
        Yuv yuv{};
        // Needed because a fresh entry's rgb of 0 would otherwise pass for black already
        // converted.
        bool valid = false;
    };
    std::array<Entry, 64> entries_{};
};

// The source index of each destination index: nearest source pixel, so a
// cell of 8 source pixels spans exactly destination / source * 8 pixels
// whenever that is whole.
std::vector<int> sourceIndex(int destination, int source) {
    std::vector<int> map(static_cast<std::size_t>(destination));
    // Rounds down, so the last index stays below source: from 320 to 640 the map runs 0, 0, 1, 1
    // and ends at 319. The product is taken in 64 bits.
    for (int i = 0; i < destination; ++i)
        map[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<std::int64_t>(i) * source / destination);
    return map;
}

std::size_t at(int i) { return static_cast<std::size_t>(i); }

}  // namespace

// Maps and row buffers depend on the source size, so they are rebuilt only when it changes. luma_,
// uSum_ and vSum_ are as wide as the scaled picture but have one row for each source row.
void PictureConverter::prepare(int sourceWidth, int sourceHeight) {
    if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_) return;
    sourceWidth_ = sourceWidth;
    sourceHeight_ = sourceHeight;
    xs_ = sourceIndex(size_.width, sourceWidth);
    ys_ = sourceIndex(size_.height, sourceHeight);
    luma_.assign(at(size_.width) * at(sourceHeight), 0);
    uSum_.assign(at(size_.width / 2) * at(sourceHeight), 0);
    vSum_.assign(uSum_.size(), 0);
    line_.assign(at(sourceWidth), {});
}

// Works in two passes: each source row is converted and widened once, then frame rows are copied
// or averaged from those rows. A picture taller than its source thus costs little extra
// conversion.
void PictureConverter::operator()(const RgbImage& picture, const YuvPlanes& planes) {
    prepare(picture.width, picture.height);
    const int w = size_.width, cw = size_.width / 2;
    // The picture starts after the left bar; both bars are painted black.
    YuvPlanes out = planes;
    if (bar_ > 0) {
        const Yuv black = toYuv(0);
        const int cbar = bar_ / 2;
        for (int y = 0; y < size_.height; ++y) {
            std::uint8_t* row = &planes.y[at(y * planes.yStride)];
            std::fill_n(row, bar_, black.y);
            std::fill_n(row + bar_ + w, bar_, black.y);
        }
        for (int y = 0; y < size_.height / 2; ++y) {
            std::uint8_t* u = &planes.u[at(y * planes.uStride)];
            std::uint8_t* v = &planes.v[at(y * planes.vStride)];
            std::fill_n(u, cbar, black.u);
            std::fill_n(u + cbar + cw, cbar, black.u);
            std::fill_n(v, cbar, black.v);
            std::fill_n(v + cbar + cw, cbar, black.v);
        }
        // Moving the start of each plane while keeping its stride lets the code below write as if
        // the picture began at column 0.
        out.y = planes.y.subspan(at(bar_));
        out.u = planes.u.subspan(at(cbar));
        out.v = planes.v.subspan(at(cbar));
    }
    ColourCache cache;
    const int* xs = xs_.data();
    Yuv* line = line_.data();
    // Each source row once: its frame row of luma, and its chroma sums.
    for (int sy = 0; sy < sourceHeight_; ++sy) {
        const std::uint32_t* rgb = picture.pixels.data() + sy * sourceWidth_;
        // Relies on each source row having at least one pixel.
        std::uint32_t last = rgb[0];
        Yuv yuv = cache(last);
        for (int sx = 0; sx < sourceWidth_; ++sx) {
            if (rgb[sx] != last) yuv = cache(last = rgb[sx]);  // the sky is mostly long runs of one colour
            line[sx] = yuv;
        }
        std::uint8_t* luma = luma_.data() + sy * w;
        for (int x = 0; x < w; ++x) luma[x] = line[xs[x]].y;
        // Sums of two samples reach 480, too much for a byte. They stay undivided so that the mean
        // is rounded only once.
        std::uint16_t* us = uSum_.data() + sy * cw;
        std::uint16_t* vs = vSum_.data() + sy * cw;
        for (int cx = 0; cx < cw; ++cx) {
            const Yuv& a = line[xs[2 * cx]];
            const Yuv& b = line[xs[2 * cx + 1]];
            us[cx] = static_cast<std::uint16_t>(a.u + b.u);
            vs[cx] = static_cast<std::uint16_t>(a.v + b.v);
        }
    }
    for (int y = 0; y < size_.height; ++y) std::copy_n(&luma_[at(ys_[at(y)] * w)], w, &out.y[at(y * out.yStride)]);
    // Chroma: the mean of each 2 x 2 block of frame pixels.
    for (int cy = 0; cy < size_.height / 2; ++cy) {
        // When both frame rows come from the same source rows as the pair above, the result is the
        // same and is copied.
        if (cy > 0 && ys_[at(2 * cy)] == ys_[at(2 * cy - 2)] && ys_[at(2 * cy + 1)] == ys_[at(2 * cy - 1)]) {
            std::copy_n(&out.u[at((cy - 1) * out.uStride)], cw, &out.u[at(cy * out.uStride)]);
            std::copy_n(&out.v[at((cy - 1) * out.vStride)], cw, &out.v[at(cy * out.vStride)]);
            continue;
        }
        const std::uint16_t* u0 = &uSum_[at(ys_[at(2 * cy)] * cw)];
        const std::uint16_t* u1 = &uSum_[at(ys_[at(2 * cy + 1)] * cw)];
        const std::uint16_t* v0 = &vSum_[at(ys_[at(2 * cy)] * cw)];
        const std::uint16_t* v1 = &vSum_[at(ys_[at(2 * cy + 1)] * cw)];
        std::uint8_t* u = &out.u[at(cy * out.uStride)];
        std::uint8_t* v = &out.v[at(cy * out.vStride)];
        for (int cx = 0; cx < cw; ++cx) {
            // Four samples in all, with 2 added to round to nearest: 256 + 261 gives 519 / 4 =
            // 129.
            u[cx] = static_cast<std::uint8_t>((u0[cx] + u1[cx] + 2) / 4);
            v[cx] = static_cast<std::uint8_t>((v0[cx] + v1[cx] + 2) / 4);
        }
    }
}

// The RGB counterpart of the converter: pixels start at 0, so the bars stay black and only the
// picture's columns are filled.
RgbImage framePicture(const RgbImage& picture, VideoSize frame) {
    RgbImage out{frame.width, frame.height, std::vector<std::uint32_t>(at(frame.width) * at(frame.height), 0)};
    const std::vector<int> xs = sourceIndex(frame.pictureWidth(), picture.width);
    const std::vector<int> ys = sourceIndex(frame.height, picture.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.pictureWidth(); ++x)
            out.pixels[at(y * frame.width + frame.barWidth() + x)] =
                picture.pixels[at(ys[at(y)] * picture.width + xs[at(x)])];
    return out;
}

std::int64_t litPixels(const RgbImage& picture) {
    return std::count_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) { return p != 0; });
}

// Returns the previous picture once a different one replaces it; an equal one just lets the open
// run go on. A at 0 and 1, then B at 5, returns A with start 0 and length 5. The index must be
// past the open picture's start, as the length is their difference.
std::optional<TimedPicture> PictureSequence::offer(std::int64_t index, RgbImage picture) {
    if (started_ && picture.width == current_.picture.width && picture.height == current_.picture.height &&
        picture.pixels == current_.picture.pixels)
        return std::nullopt;
    std::optional<TimedPicture> done;
    if (started_) {
        current_.length = index - current_.start;
        done = std::move(current_);
    }
    current_ = TimedPicture{std::move(picture), index, 0};
    started_ = true;
    return done;
}

// endIndex is one past the last frame. The length is at least 1, and a second call returns nothing
// until another picture is offered.
std::optional<TimedPicture> PictureSequence::finish(std::int64_t endIndex) {
    if (!started_) return std::nullopt;
    started_ = false;
    current_.length = std::max<std::int64_t>(1, endIndex - current_.start);
    return std::move(current_);
}

// Here `last` is the final frame itself, hence last + 1 below. With A open from 10, last 20 and a
// different final picture, A gets length 10 and the final one length 1. If A began at `last`,
// offering would close it with length 0, so replace() is used.
std::vector<TimedPicture> PictureSequence::close(std::int64_t last, RgbImage final) {
    std::vector<TimedPicture> out;
    if (started_ && current_.start == last)
        replace(std::move(final));
    else if (auto done = offer(last, std::move(final)))
        out.push_back(std::move(*done));
    if (auto done = finish(last + 1)) out.push_back(std::move(*done));
    return out;
}

// A screen not in graphics mode is never reported unchanged and clears the memory, so the next
// graphics screen counts as changed too.
bool ScreenWatch::unchanged(const Screen& screen) {
    const bool same = last_ && screen.isGraphics() && samePicture(*last_, screen);
    if (!screen.isGraphics())
        last_.reset();
    else if (!same)
        last_ = screen;
    return same;
}

// The product can round to either side of a whole number, so the loops settle on the largest k
// with k / framesPerSecond <= seconds. That is the division gridPicture() makes, so a frame's own
// time leads back to that frame. Negative times give 0.
std::int64_t frameAt(double seconds, int framesPerSecond) {
    auto k = static_cast<std::int64_t>(std::floor(seconds * framesPerSecond));
    while (static_cast<double>(k + 1) / framesPerSecond <= seconds) ++k;
    while (k > 0 && static_cast<double>(k) / framesPerSecond > seconds) --k;
    return std::max<std::int64_t>(k, 0);
}

// Blinking follows the frame's time alone, so one screen may give different pictures at different
// indexes.
RgbImage gridPicture(const Screen& screen, std::int64_t index, int framesPerSecond) {
    return screen.render(blinkVisibleAt(static_cast<double>(index) / framesPerSecond));
}

}  // namespace sv
