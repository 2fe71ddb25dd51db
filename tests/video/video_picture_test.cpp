// The video's pictures: sizes, scaling by whole blocks, colours, and the
// sequence of distinct pictures on the grid.
#include "video/video_picture.h"
#include "video/export_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace sv {
namespace {

TEST(VideoSize, TakesFourByThreeAndSixteenByNineSizesUpToLevelFivePointTwo) {
    struct Case {
        const char* text;
        std::optional<VideoSize> size;
    };
    const Case cases[] = {
        {"1600x1200", VideoSize{1600, 1200}},
        {"320x240", VideoSize{320, 240}},
        {"640x480", VideoSize{640, 480}},
        {"3360x2520", VideoSize{3360, 2520}},  // the largest 4:3 within level 5.2
        {"3440x2580", std::nullopt},           // 34,830 macroblocks: level 6
        {"3840x2880", std::nullopt},
        {"1280x720", VideoSize{1280, 720}},
        {"1920x1080", VideoSize{1920, 1080}},
        {"3840x2160", VideoSize{3840, 2160}},
        {"640x360", VideoSize{640, 360}},
        {"1600x900", VideoSize{1600, 900}},
        {"1024x576", std::nullopt},   // 16:9, but its 768x576 picture has no whole text cells
        {"7680x4320", std::nullopt},  // 16:9 past level 5.2
        {"1600x1000", std::nullopt},  // neither 4:3 nor 16:9
        {"1000x750", std::nullopt},   // 4:3, but 80 columns would not share 1000 pixels evenly
        {"240x180", std::nullopt},
        {"4000x3000", std::nullopt},
        {"0x0", std::nullopt},
        {"-320x-240", std::nullopt},
        {"1600", std::nullopt},
        {"1600x", std::nullopt},
        {"x1200", std::nullopt},
        {"1600x1200x", std::nullopt},
        {"1600X1200", std::nullopt},
        {" 1600x1200", std::nullopt},
        {"99999999999x1", std::nullopt},
        {"320x1073742064", std::nullopt},  // 4 x the height wraps to 4 x 240 in 32 bits
        {"2147483600x1610612700", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseVideoSize(c.text), c.size) << c.text;
}

// What a player shows for Y'CbCr: BT.709, limited range, back to 8-bit RGB.
std::uint32_t toRgb(Yuv c) {
    double y = (c.y - 16) / 219.0, cb = (c.u - 128) / 224.0, cr = (c.v - 128) / 224.0;
    double r = y + 1.5748 * cr, g = y - 0.1873 * cb - 0.4681 * cr, b = y + 1.8556 * cb;
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

TEST(VideoColours, EveryScreenColourComesBackWithinOneStepPerChannel) {
    EXPECT_EQ(toYuv(0x000000).y, 16);
    EXPECT_EQ(toYuv(0xFFFFFF).y, 235);
    for (int c = 0; c < 16; ++c) {
        std::uint32_t want = textRgb(c), got = toRgb(toYuv(want));
        for (int shift : {16, 8, 0})
            EXPECT_LE(std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)), 2)
                << "colour " << c << std::hex << " wants " << want << " got " << got;
    }
}

struct Frame {
    VideoSize size;
    std::vector<std::uint8_t> y, u, v;
    explicit Frame(VideoSize s)
        : size(s), y(static_cast<std::size_t>(s.width * s.height)), u(y.size() / 4), v(y.size() / 4) {}
    YuvPlanes planes() { return {y, u, v, size.width, size.width / 2, size.width / 2}; }
    std::uint8_t luma(int x, int yy) const { return y[static_cast<std::size_t>(yy * size.width + x)]; }
};

RgbImage picture(int width, std::uint32_t (*colour)(int x, int y)) {
    RgbImage p{width, 200, {}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < width; ++x) p.pixels.push_back(colour(x, y));
    return p;
}

// Where a picture's pixel boundaries fall along one row or column of a
// frame: the indices at which the luma changes.
std::vector<int> edges(const Frame& f, bool alongRow) {
    std::vector<int> out;
    int n = alongRow ? f.size.width : f.size.height;
    for (int i = 1; i < n; ++i)
        if ((alongRow ? f.luma(i, 0) != f.luma(i - 1, 0) : f.luma(0, i) != f.luma(0, i - 1))) out.push_back(i);
    return out;
}

TEST(VideoPictures, GraphicsPixelsBecomeWholeBlocks) {
    // A checkerboard of two colours: every pixel boundary is an edge.
    auto board = picture(320, [](int x, int y) { return (x + y) % 2 ? textRgb(12) : textRgb(1); });
    Frame f({1600, 1200});
    PictureConverter convert(f.size);
    convert(board, f.planes());
    std::vector<int> columns = edges(f, true), rows = edges(f, false);
    ASSERT_EQ(columns.size(), 319u);
    ASSERT_EQ(rows.size(), 199u);
    for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(columns[i], 5 * static_cast<int>(i + 1));
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], 6 * static_cast<int>(i + 1));
    EXPECT_EQ(f.luma(0, 0), toYuv(textRgb(1)).y);
    EXPECT_EQ(f.luma(5, 0), toYuv(textRgb(12)).y);
    // Chroma inside a block is the block's own; it mixes only where a 2 x 2
    // chroma sample straddles two blocks.
    EXPECT_EQ(f.u[0], toYuv(textRgb(1)).u);
    EXPECT_EQ(f.v[0], toYuv(textRgb(1)).v);
}

TEST(VideoPictures, EightyColumnTextCellsAllHaveTheSameWidth) {
    // Cells alternate in colour; inside a cell the glyph pixels are one colour.
    auto cells = picture(640, [](int x, int) { return (x / 8) % 2 ? textRgb(14) : textRgb(0); });
    for (VideoSize size : {VideoSize{1600, 1200}, VideoSize{640, 480}, VideoSize{1040, 780}}) {
        Frame f(size);
        PictureConverter convert(size);
        convert(cells, f.planes());
        std::vector<int> columns = edges(f, true);
        ASSERT_EQ(columns.size(), 79u) << size.width;
        for (std::size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(columns[i], size.width / 80 * static_cast<int>(i + 1)) << size.width;
    }
}

TEST(VideoPictures, TheConverterFollowsTheScreenFromOneModeToAnother) {
    Frame f({640, 480});
    PictureConverter convert(f.size);
    convert(picture(640, [](int x, int) { return x < 320 ? textRgb(15) : textRgb(0); }), f.planes());
    EXPECT_EQ(edges(f, true), std::vector<int>{320});
    convert(picture(320, [](int x, int) { return x < 80 ? textRgb(15) : textRgb(0); }), f.planes());
    EXPECT_EQ(edges(f, true), std::vector<int>{160});
}

TEST(VideoPictures, ASixteenByNineFrameHasThePictureBetweenBlackBars) {
    auto white = picture(320, [](int, int) { return textRgb(15); });
    const Yuv black = toYuv(0), lit = toYuv(textRgb(15));
    for (VideoSize size : {VideoSize{1280, 720}, VideoSize{640, 360}}) {
        Frame f(size);
        std::fill(f.y.begin(), f.y.end(), 99);  // whatever the last frame left
        PictureConverter convert(size);
        convert(white, f.planes());
        const int bar = size.barWidth();
        EXPECT_EQ(bar, (size.width - size.height * 4 / 3) / 2);
        for (int y : {0, size.height - 1}) {
            EXPECT_EQ(f.luma(0, y), black.y);
            EXPECT_EQ(f.luma(bar - 1, y), black.y);
            EXPECT_EQ(f.luma(bar, y), lit.y);
            EXPECT_EQ(f.luma(size.width - bar - 1, y), lit.y);
            EXPECT_EQ(f.luma(size.width - bar, y), black.y);
            EXPECT_EQ(f.luma(size.width - 1, y), black.y);
        }
        EXPECT_EQ(f.u[0], black.u);
        EXPECT_EQ(f.v[static_cast<std::size_t>(size.width / 2 - 1)], black.v);
        EXPECT_EQ(f.u[static_cast<std::size_t>(bar / 2)], lit.u);
        EXPECT_EQ(edges(f, true), (std::vector<int>{bar, size.width - bar})) << size.width;

        // The poster: the same picture in RGB, bars and all.
        RgbImage rgb = framePicture(white, size);
        ASSERT_EQ(rgb.width, size.width);
        ASSERT_EQ(rgb.height, size.height);
        EXPECT_EQ(rgb.pixels[static_cast<std::size_t>(bar - 1)], 0u);
        EXPECT_EQ(rgb.pixels[static_cast<std::size_t>(bar)], textRgb(15));
        EXPECT_EQ(litPixels(rgb), static_cast<std::int64_t>(size.height) * (size.width - 2 * bar));
    }
}

RgbImage plain(std::uint32_t colour) { return RgbImage{320, 200, std::vector<std::uint32_t>(64000, colour)}; }

TEST(PictureSequence, OnlyAChangedPictureEndsTheOneBefore) {
    PictureSequence seq;
    EXPECT_FALSE(seq.offer(0, plain(1)));
    EXPECT_FALSE(seq.offer(1, plain(1)));
    EXPECT_FALSE(seq.offer(2, plain(1)));
    auto first = seq.offer(3, plain(2));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 0);
    EXPECT_EQ(first->length, 3);
    EXPECT_EQ(first->picture.pixels[0], 1u);
    // The screen changed again at the instant of frame 3: it replaces it.
    seq.replace(plain(3));
    auto second = seq.offer(4, plain(4));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->start, 3);
    EXPECT_EQ(second->length, 1);
    EXPECT_EQ(second->picture.pixels[0], 3u);
    auto last = seq.finish(10);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->start, 4);
    EXPECT_EQ(last->length, 6);
    EXPECT_TRUE(seq.empty());
    EXPECT_FALSE(seq.finish(11));
}

TEST(PictureSequence, TheLastFrameShowsTheScreenAsTheRunLeftIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::uint32_t>> offered;  // index, colour
        std::int64_t last;
        std::uint32_t final;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::uint32_t>> encoded;  // start, length, colour
    };
    const Case cases[] = {
        {"changed since", {{0, 1}, {5, 2}}, 9, 3, {{5, 4, 2}, {9, 1, 3}}},
        {"unchanged", {{0, 1}, {5, 2}}, 9, 2, {{5, 5, 2}}},
        {"changed at the instant of the last frame", {{0, 1}, {9, 2}}, 9, 3, {{9, 1, 3}}},
        {"nothing recorded yet", {}, 0, 4, {{0, 1, 4}}},
    };
    for (const Case& c : cases) {
        PictureSequence seq;
        for (auto [index, colour] : c.offered) seq.offer(index, plain(colour));
        std::vector<std::tuple<std::int64_t, std::int64_t, std::uint32_t>> got;
        for (const TimedPicture& p : seq.close(c.last, plain(c.final)))
            got.emplace_back(p.start, p.length, p.picture.pixels[0]);
        EXPECT_EQ(got, c.encoded) << c.what;
        EXPECT_TRUE(seq.empty()) << c.what;
    }
}

TEST(PictureSequence, APictureOfAnotherSizeIsAnotherPicture) {
    PictureSequence seq;
    seq.offer(0, RgbImage{320, 200, std::vector<std::uint32_t>(64000, 0)});
    EXPECT_TRUE(seq.offer(1, RgbImage{640, 200, std::vector<std::uint32_t>(128000, 0)}));
}

TEST(ScreenWatch, SeesEveryChangeOfTheGraphicsScreen) {
    Screen screen;
    ScreenWatch watch;
    EXPECT_FALSE(watch.unchanged(screen));  // text: always looked at anew
    EXPECT_FALSE(watch.unchanged(screen));
    screen.graphicsMode();
    EXPECT_FALSE(watch.unchanged(screen));
    EXPECT_TRUE(watch.unchanged(screen));
    screen.plot(319, 199, 2);
    EXPECT_FALSE(watch.unchanged(screen));
    EXPECT_TRUE(watch.unchanged(screen));
    screen.graphicsColor(0, 0);  // another palette: the same pixels look different
    EXPECT_FALSE(watch.unchanged(screen));
    screen.graphicsColor(1, 0);  // another background
    EXPECT_FALSE(watch.unchanged(screen));
    EXPECT_TRUE(watch.unchanged(screen));
}

TEST(VideoGrid, TheFrameOnShowIsTheLastOneTheClockHasReached) {
    struct Case {
        double seconds;
        std::int64_t frame;
    };
    const Case cases[] = {{0, 0},   {1.0 / 60, 1},      {0.0166, 0},           {0.05, 3},
                          {0.1, 6}, {43.7394375, 2624}, {179.86995833, 10792}, {1e-9, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(frameAt(c.seconds, 60), c.frame) << c.seconds;
        EXPECT_LE(static_cast<double>(c.frame) / 60, c.seconds);
    }
}

TEST(VideoGrid, BlinkingTextBlinksAtAboutTwoHertz) {
    int changes = 0;
    bool before = blinkVisibleAt(0);
    EXPECT_TRUE(before);
    for (int k = 1; k <= 600; ++k) {  // ten seconds on the grid
        bool now = blinkVisibleAt(k / 60.0);
        changes += now != before;
        before = now;
    }
    EXPECT_NEAR(changes, 38, 1);  // 1.9 cycles a second, two changes each
}

TEST(ExportProgress, SaysTheTimeLeftOnlyWhenTheRunsLengthIsKnown) {
    EXPECT_EQ(ExportProgress::line(30, 1801, 10, 180),
              "video: 30.0 s recorded, 1801 frames, 3.0x real time, about 50 s left");
    EXPECT_EQ(ExportProgress::line(30, 1801, 10, 0), "video: 30.0 s recorded, 1801 frames, 3.0x real time");
    EXPECT_EQ(ExportProgress::line(200, 12001, 10, 180), "video: 200.0 s recorded, 12001 frames, 20.0x real time");
    EXPECT_EQ(ExportProgress::line(0, 1, 0, 180), "video: 0.0 s recorded, 1 frames, 0.0x real time");
    // The first seconds' rate is no guide yet: the cheap opening would
    // promise too little time left.
    EXPECT_EQ(ExportProgress::line(4, 241, 0.5, 180), "video: 4.0 s recorded, 241 frames, 8.0x real time");
    EXPECT_EQ(ExportProgress::line(6, 361, 1, 180),
              "video: 6.0 s recorded, 361 frames, 6.0x real time, about 29 s left");
}

}  // namespace
}  // namespace sv
