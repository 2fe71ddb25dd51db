#include "tools/bank_art.h"

#include "machine/memory_image.h"
#include "shell/state.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace sv {
namespace {

using art::Picture;

std::span<const std::uint8_t> slotBytes(const std::vector<std::uint8_t>& bank, int slot) {
    return std::span(bank).subspan(static_cast<std::size_t>(ImageArea::offset(slot)),
                                   static_cast<std::size_t>(ImageArea::capacity(slot)));
}

const std::vector<std::uint8_t>& bank() {
    static const std::vector<std::uint8_t> b = art::buildBank();
    return b;
}

TEST(Bank, CommittedFileIsWhatTheToolWrites) {
    std::string committed = test::readAll(test::bankPath());
    std::string rebuilt = encodeMemoryImage(bank());
    ASSERT_EQ(committed.size(), rebuilt.size()) << "data/GLIMMIX.bin is stale: run make_bank data/GLIMMIX.bin";
    EXPECT_TRUE(committed == rebuilt) << "data/GLIMMIX.bin is stale: run make_bank data/GLIMMIX.bin";
    ASSERT_EQ(rebuilt.size(), 7u + ImageArea::BankBytes);
    EXPECT_EQ(static_cast<std::uint8_t>(rebuilt[0]), 0xFD);
    EXPECT_EQ(static_cast<std::uint8_t>(rebuilt[5]) | static_cast<std::uint8_t>(rebuilt[6]) << 8, ImageArea::BankBytes);
}

TEST(Bank, EveryImageFitsItsSlotAndItsHeaderMatchesItsData) {
    for (int slot = 1; slot <= 36; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        auto bytes = slotBytes(bank(), slot);
        ImageHeader h = readImageHeader(bytes);
        ASSERT_GT(h.widthPixels, 0);
        ASSERT_GT(h.height, 0);
        int used = imageBytes(h.widthPixels, h.height);
        EXPECT_LE(used, ImageArea::capacity(slot));
        // Re-encoding what the header describes gives back the same bytes:
        // no stray bits in a row's padding.
        std::vector<std::uint8_t> again = art::encode(art::decode(bytes));
        EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
        // The rest of the slot is empty.
        for (std::size_t i = static_cast<std::size_t>(used); i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
        // Every picture shows something, except the black apex cap.
        Picture p = art::decode(bytes);
        bool lit = std::any_of(p.pixels.begin(), p.pixels.end(), [](std::uint8_t v) { return v != 0; });
        EXPECT_EQ(lit, slot != 14);
    }
}

TEST(Bank, XorPuttingAnyImageTwiceLeavesTheScreenAsItWas) {
    Screen screen;
    screen.graphicsMode();
    for (int y = 0; y < Screen::Height; ++y)
        for (int x = 0; x < Screen::Width; ++x) screen.plot(x, y, (x * 7 + y * 13 + x * y) % 4);
    std::vector<std::uint8_t> before(screen.pixels().begin(), screen.pixels().end());
    static constexpr std::array<std::array<double, 2>, 6> Corners = {
        {{0, 0}, {140.4, 60.6}, {-30, -20}, {290, 180}, {310, -5}, {-7, 190}}};
    for (int slot = 1; slot <= 36; ++slot) {
        for (const auto& c : Corners) {
            screen.putXor(c[0], c[1], slotBytes(bank(), slot));
            screen.putXor(c[0], c[1], slotBytes(bank(), slot));
            ASSERT_TRUE(std::equal(before.begin(), before.end(), screen.pixels().begin()))
                << "slot " << slot << " at " << c[0] << ", " << c[1];
        }
    }
}

// Where each picture's centre must sit: the corner the effects put it at,
// seen from the burst point, negated.
TEST(Bank, PicturesAreCentredOnTheirBurstPoints) {
    struct Anchor {
        int slot, cx, cy;
    };
    static constexpr std::array<Anchor, 17> Anchors = {{{1, 35, 30},
                                                        {2, 20, 15},
                                                        {3, 10, 10},
                                                        {4, 50, 40},
                                                        {5, 50, 40},
                                                        {6, 40, 35},
                                                        {7, 40, 35},
                                                        {9, 10, 10},
                                                        {10, 10, 10},
                                                        {15, 20, 17},
                                                        {16, 10, 10},
                                                        {18, 30, 25},
                                                        {19, 30, 25},
                                                        {20, 20, 17},
                                                        {21, 10, 10},
                                                        {22, 10, 10},
                                                        {26, 20, 15}}};
    for (const Anchor& a : Anchors) {
        SCOPED_TRACE("slot " + std::to_string(a.slot));
        Picture p = art::decode(slotBytes(bank(), a.slot));
        int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1, lit = 0;
        double sumX = 0, sumY = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                    sumX += x;
                    sumY += y;
                    ++lit;
                }
        ASSERT_GT(lit, 0);
        // The sparks' mean sits on the centre (bursts sag a little below it),
        // and the picture reaches out on every side of it.
        EXPECT_NEAR(sumX / lit, a.cx, 2.0);
        EXPECT_NEAR(sumY / lit, a.cy + 1.0, 2.5);
        EXPECT_LE(std::abs((x0 + x1) - 2 * a.cx), 4);
        EXPECT_LT(x0, a.cx);
        EXPECT_GT(x1, a.cx);
        EXPECT_LT(y0, a.cy);
        EXPECT_GT(y1, a.cy);
    }
    // Showers hang from their point, (45, 10) of the body, (35, 5) and
    // (20, 5) of the openings: most of the picture lies below it.
    for (auto [slot, ox, oy] :
         std::array<std::array<int, 3>, 4>{{{11, 45, 10}, {12, 45, 10}, {13, 35, 5}, {17, 20, 5}}}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        Picture p = art::decode(slotBytes(bank(), slot));
        int above = 0, below = 0, left = 0, right = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y)) {
                    (y <= oy ? above : below)++;
                    (x < ox ? left : right)++;
                }
        EXPECT_GT(below, above);
        EXPECT_LT(std::abs(left - right), (left + right) / 5);
    }
}

// The stages of each opening follow one another at the same point, each one
// wider than the one before; the bodies after them are wider still.
TEST(Bank, OpeningsGrowFromBudToWide) {
    auto halfWidth = [](int slot, int cx) {
        Picture p = art::decode(slotBytes(bank(), slot));
        int reach = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y)) reach = std::max(reach, std::abs(x - cx));
        return reach;
    };
    // (slot, centre column) in the order they are shown.
    for (auto order : {std::vector<std::array<int, 2>>{{3, 10}, {2, 20}, {1, 35}, {4, 50}},
                       std::vector<std::array<int, 2>>{{3, 10}, {10, 10}, {26, 20}},
                       std::vector<std::array<int, 2>>{{17, 20}, {13, 35}, {11, 45}},
                       std::vector<std::array<int, 2>>{{16, 10}, {15, 20}, {18, 30}}}) {
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_LT(halfWidth(order[i - 1][0], order[i - 1][1]), halfWidth(order[i][0], order[i][1]))
                << "slot " << order[i - 1][0] << " then " << order[i][0];
    }
}

// Partners are XOR-ed together: where both light a pixel in the same colour
// it goes out, so they must mostly light different pixels.
TEST(Bank, PartnersRarelyCancelEachOther) {
    for (auto [a, b] : std::array<std::array<int, 2>, 5>{{{4, 5}, {6, 7}, {11, 12}, {18, 19}, {15, 20}}}) {
        SCOPED_TRACE(std::to_string(a) + " with " + std::to_string(b));
        Picture pa = art::decode(slotBytes(bank(), a)), pb = art::decode(slotBytes(bank(), b));
        int litA = 0, cancelled = 0;
        for (int y = 0; y < pa.height; ++y)
            for (int x = 0; x < pa.width; ++x) {
                if (pa.at(x, y)) ++litA;
                if (pa.at(x, y) && pa.at(x, y) == pb.at(x, y)) ++cancelled;
            }
        EXPECT_LT(cancelled * 20, litA);
    }
}

TEST(Bank, ApexCapCoversTheRocketHeadAtBothPlaces) {
    Screen screen;
    screen.graphicsMode();
    // The single effects leave the head 5 right and 5 below the cap's corner,
    // the two-rocket effects 2 right and 1 below.
    for (auto [dx, dy] : std::array<std::array<int, 2>, 2>{{{5, 5}, {2, 1}}}) {
        screen.plot(100 + dx, 50 + dy, 2);
        screen.putCopy(100, 50, slotBytes(bank(), 14));
        EXPECT_EQ(screen.point(100 + dx, 50 + dy), 0);
    }
}

// Copy-puts the pieces at their corners, in order, on a clear screen.
Screen assembled(std::span<const std::array<int, 3>> pieces) {
    Screen screen;
    screen.graphicsMode();
    for (const auto& p : pieces) screen.putCopy(p[1], p[2], slotBytes(bank(), p[0]));
    return screen;
}

TEST(Bank, FlagPiecesJoinIntoOneFlag) {
    static constexpr std::array<std::array<int, 3>, 4> Flag = {
        {{25, 92, 100}, {23, 160, 58}, {25, 160, 100}, {24, 96, 58}}};
    Screen s = assembled(Flag);
    // Each column of the flag is one unbroken run from its top edge down to
    // its bottom edge: the pieces meet with no gap.
    for (int x = 96; x <= 227; ++x) {
        int top = 58;
        while (top < 200 && s.point(x, top) == 0) ++top;
        int bottom = top;
        while (bottom + 1 < 200 && s.point(x, bottom + 1) != 0) ++bottom;
        EXPECT_LE(top, 61) << x;
        EXPECT_GE(bottom - top + 1, 76) << x;
        for (int y = bottom + 1; y < 200; ++y) ASSERT_EQ(s.point(x, y), 0) << x << ", " << y;
    }
    // Stripes meet across the seam of the lower pieces, and the upper right
    // piece continues the stripes of the lower ones.
    for (int y = 100; y < 140; ++y) EXPECT_EQ(s.point(159, y) != 0, s.point(160, y) != 0) << y;
    int canton = 0, stars = 0;
    for (int y = 58; y < 100; ++y)
        for (int x = 96; x < 160; ++x) {
            canton += s.point(x, y) == 1;
            stars += s.point(x, y) == 3;
        }
    EXPECT_GT(canton, 64 * 30);
    EXPECT_GT(stars, 50);
}

TEST(Bank, SkylinesStandAlongTheBottomWithLitWindowsAndAClearLaunch) {
    static constexpr std::array<std::array<int, 3>, 5> NewYork = {
        {{27, 0, 160}, {28, 86, 180}, {29, 150, 192}, {30, 225, 160}, {31, 257, 170}}};
    static constexpr std::array<std::array<int, 3>, 5> SanFrancisco = {
        {{32, 0, 160}, {33, 81, 185}, {34, 140, 175}, {35, 282, 160}, {36, 238, 188}}};
    for (auto pieces :
         {std::span<const std::array<int, 3>>(NewYork), std::span<const std::array<int, 3>>(SanFrancisco)}) {
        SCOPED_TRACE(pieces[0][0] == 27 ? "New York City" : "San Francisco");
        Screen s = assembled(pieces);
        std::array<int, 4> count{};
        int highest = 200;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                ++count[static_cast<std::size_t>(s.point(x, y))];
                if (s.point(x, y) && y < highest) highest = y;
            }
        EXPECT_EQ(highest, 160);  // a landmark's tip reaches the top of the strip
        EXPECT_GT(count[3], 150);
        EXPECT_GT(count[2], 40);
        EXPECT_GT(count[1], 400);
        // The rockets climb from columns 145-161 and put out every pixel they
        // pass in rows 170-184, which the snapshot does not restore.
        for (int y = 170; y <= 184; ++y)
            for (int x = 142; x <= 163; ++x) ASSERT_EQ(s.point(x, y), 0) << x << ", " << y;
    }
}

TEST(MakeBank, WritesTheBankAndTheSheetAndRefusesBadArguments) {
    test::TempDir dir;
    const std::string tool = STARVELLO_MAKE_BANK;
    const std::string bin = dir.file("bank.bin"), png = dir.file("sheet.png");
    ASSERT_EQ(std::system(("'" + tool + "' '" + bin + "' --sheet '" + png + "'").c_str()), 0);
    EXPECT_TRUE(test::readAll(bin) == test::readAll(test::bankPath()));
    std::string sheet = test::readAll(png);
    ASSERT_GT(sheet.size(), 8u);
    EXPECT_EQ(sheet.substr(1, 3), "PNG");
    // A missing sheet name and an unknown option are refused; a folder that
    // does not exist is reported as a failure, not as success.
    EXPECT_NE(std::system(("'" + tool + "' '" + bin + "' --sheet 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system(("'" + tool + "' --bogus 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system(("'" + tool + "' '" + dir.file("none/bank.bin") + "' 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace sv
