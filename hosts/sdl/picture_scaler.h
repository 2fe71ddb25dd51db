// The window's picture: the rendered screen scaled to the picture's size,
// enlarged by whole numbers (nearest neighbour) and the last small step
// smoothed where that is worth it (see picture_layout.h). The scaled picture
// is kept between frames, so a frame that changed a few rows rescales only
// the picture rows those rows reach. Pure, no SDL.
#pragma once

#include "hosts/sdl/picture_layout.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sv::window {

// Rows first to last, both included.
struct RowSpan {
    int first = 0, last = 0;
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// A picture pixel (or row) made of source pixels a and b, b weighing
// `weight` / 256.
struct Tap {
    int a = 0, b = 0;
    std::uint32_t weight = 0;
};

// The taps along one axis, `source` pixels to `target`: enlarged `k` times
// and then resampled linearly to the target with pixel centres aligned when
// `smooth`, else picked by nearest neighbour.
inline std::vector<Tap> axisTaps(int source, int target, int k, bool smooth) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(0, target)));
    if (source <= 0 || target <= 0) return taps;
    for (int o = 0; o < target; ++o) {
        Tap& t = taps[static_cast<std::size_t>(o)];
        if (!smooth) {
            t.a = t.b = std::min(source - 1, (2 * o + 1) * source / (2 * target));
            continue;
        }
        // The centre of picture pixel o in the enlarged image, at
        // (o + 0.5) * big / target - 0.5, in units of 1 / (2 * target).
        int big = source * k;
        int position = std::max(0, (2 * o + 1) * big - target);
        int p0 = std::min(big - 1, position / (2 * target));
        int p1 = std::min(big - 1, p0 + 1);
        t.a = p0 / k;
        t.b = p1 / k;
        int fraction = position - p0 * 2 * target;
        if (t.a != t.b) t.weight = static_cast<std::uint32_t>((fraction * 256 + target) / (2 * target));
        if (t.weight == 0) t.b = t.a;
    }
    return taps;
}

// x and y (0xRRGGBB) mixed, y weighing w / 256.
inline std::uint32_t blend(std::uint32_t x, std::uint32_t y, std::uint32_t w) {
    std::uint32_t rb = (((x & 0xff00ffu) * (256 - w) + (y & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    std::uint32_t g = (((x & 0x00ff00u) * (256 - w) + (y & 0x00ff00u) * w) >> 8) & 0x00ff00u;
    return rb | g;
}

class PictureScaler {
public:
    // New sizes: the next update must cover every source row.
    void resize(int sourceW, int sourceH, int pictureW, int pictureH) {
        sourceW_ = std::max(0, sourceW);
        sourceH_ = std::max(0, sourceH);
        width_ = std::max(0, pictureW);
        height_ = std::max(0, pictureH);
        PixelRect picture{0, 0, width_, height_};
        bool smooth = needsSmoothing(sourceW_, sourceH_, picture);
        Prescale k = prescale(sourceW_, sourceH_, picture);
        columns_ = axisTaps(sourceW_, width_, k.x, smooth);
        rows_ = axisTaps(sourceH_, height_, k.y, smooth);
        across_.assign(static_cast<std::size_t>(sourceH_) * static_cast<std::size_t>(width_), 0);
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    }

    int sourceWidth() const { return sourceW_; }
    int sourceHeight() const { return sourceH_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::span<const std::uint32_t> pixels() const { return pixels_; }

    // Rescales after source rows `changed` changed (`source`: sourceW x
    // sourceH pixels); the picture rows rewritten, or nothing.
    std::optional<RowSpan> update(std::span<const std::uint32_t> source, RowSpan changed) {
        if (width_ == 0 || height_ == 0 || source.size() < index(sourceH_, sourceW_)) return std::nullopt;
        int first = std::max(0, changed.first), last = std::min(sourceH_ - 1, changed.last);
        if (first > last) return std::nullopt;
        for (int y = first; y <= last; ++y) scaleAcross(source.subspan(index(y, sourceW_), std::size_t(sourceW_)), y);
        std::optional<RowSpan> rewritten;
        for (int o = 0; o < height_; ++o) {
            const Tap& t = rows_[static_cast<std::size_t>(o)];
            if (t.b < first || t.a > last) continue;
            if (!rewritten) rewritten = RowSpan{o, o};
            rewritten->last = o;
            std::span<std::uint32_t> out = std::span(pixels_).subspan(index(o, width_), std::size_t(width_));
            auto a = std::span(across_).subspan(index(t.a, width_), std::size_t(width_));
            if (t.weight == 0) {
                std::ranges::copy(a, out.begin());
                continue;
            }
            auto b = std::span(across_).subspan(index(t.b, width_), std::size_t(width_));
            for (std::size_t x = 0; x < out.size(); ++x) out[x] = blend(a[x], b[x], t.weight);
        }
        return rewritten;
    }

private:
    static std::size_t index(int row, int width) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
    }

    void scaleAcross(std::span<const std::uint32_t> row, int y) {
        std::span<std::uint32_t> out = std::span(across_).subspan(index(y, width_), std::size_t(width_));
        for (std::size_t x = 0; x < out.size(); ++x) {
            const Tap& t = columns_[x];
            std::uint32_t a = row[static_cast<std::size_t>(t.a)];
            out[x] = t.weight == 0 ? a : blend(a, row[static_cast<std::size_t>(t.b)], t.weight);
        }
    }

    int sourceW_ = 0, sourceH_ = 0, width_ = 0, height_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> across_;  // each source row scaled to the picture's width
    std::vector<std::uint32_t> pixels_;  // the picture
};

}  // namespace sv::window
