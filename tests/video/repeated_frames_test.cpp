// Repeated H.264 frames: which streams take them, the frame numbers of the
// repeats and of the encoder's frames after them, and the escaping of the
// bytes a frame number rewrites. Decoded videos are checked end to end in
// the export's tests; here the bits themselves.
#include "video/repeated_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sv {
namespace {

// Writes the fields of a NAL unit and escapes it behind a start code.
struct Nal {
    std::vector<bool> bits;
    explicit Nal(std::uint8_t header) { u(8, header); }
    Nal& u(int n, std::uint32_t v) {
        for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
        return *this;
    }
    Nal& ue(std::uint32_t v) {
        int n = 0;
        while ((v + 1) >> (n + 1)) ++n;
        u(n, 0);
        return u(n + 1, v + 1);
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<bool> b = bits;
        b.push_back(true);  // the stop bit
        while (b.size() % 8) b.push_back(false);
        std::vector<std::uint8_t> rbsp;
        for (std::size_t i = 0; i < b.size(); i += 8) {
            std::uint8_t byte = 0;
            for (int k = 0; k < 8; ++k) byte = static_cast<std::uint8_t>(byte << 1 | b[i + k]);
            rbsp.push_back(byte);
        }
        std::vector<std::uint8_t> out{0, 0, 0, 1};
        int zeros = 0;
        for (std::uint8_t byte : rbsp) {
            if (zeros >= 2 && byte <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(byte);
            zeros = byte == 0 ? zeros + 1 : 0;
        }
        return out;
    }
};

// A baseline SPS with 4-bit frame numbers and the picture order type given.
std::vector<std::uint8_t> sps(int pocType) {
    return Nal(0x67).u(8, 66).u(8, 0).u(8, 30).ue(0).ue(0).ue(static_cast<std::uint32_t>(pocType)).bytes();
}

// A slice: IDR (type 5) or not (1), its frame number, then 40 bits of
// payload (by default with zero bytes that need escaping).
std::vector<std::uint8_t> slice(bool idr, std::uint32_t frameNum, std::uint32_t tail = 0x5a000000) {
    return Nal(idr ? 0x65 : 0x41).ue(0).ue(5).ue(0).u(4, frameNum).u(32, tail).u(8, 0).bytes();
}

// The frame number of the one slice in an Annex B packet.
int frameNum(const std::vector<std::uint8_t>& packet) {
    // Unescape, then skip the header byte, first_mb_in_slice 0 ("1"),
    // slice_type 5 ("00110") and pic_parameter_set_id 0 ("1").
    std::vector<std::uint8_t> rbsp;
    int zeros = 0;
    for (std::size_t i = 4; i < packet.size(); ++i) {
        if (zeros >= 2 && packet[i] == 3) {
            zeros = 0;
            continue;
        }
        rbsp.push_back(packet[i]);
        zeros = packet[i] == 0 ? zeros + 1 : 0;
    }
    int value = 0;
    for (int bit = 15; bit < 19; ++bit)
        value = value << 1 | ((rbsp[static_cast<std::size_t>(bit / 8)] >> (7 - bit % 8)) & 1);
    return value;
}

TEST(RepeatedFrames, OnlyAStreamOrderedByItsFrameNumbersTakesRepeats) {
    EXPECT_TRUE(RepeatedFrames::learn(sps(2), slice(false, 1)));
    EXPECT_FALSE(RepeatedFrames::learn(sps(0), slice(false, 1)));  // B-frames order pictures otherwise
    EXPECT_FALSE(RepeatedFrames::learn(sps(2), slice(true, 0)));   // a key frame is no repeat
    EXPECT_FALSE(RepeatedFrames::learn({}, slice(false, 1)));
    EXPECT_FALSE(RepeatedFrames::learn(sps(2), {}));
    // A slice that is no reference (nal_ref_idc 0) cannot follow itself.
    EXPECT_FALSE(RepeatedFrames::learn(sps(2), Nal(0x01).ue(0).ue(5).ue(0).u(4, 1).bytes()));
    // Two slices: not one frame's repeat.
    auto two = slice(false, 1);
    auto more = slice(false, 1);
    two.insert(two.end(), more.begin(), more.end());
    EXPECT_FALSE(RepeatedFrames::learn(sps(2), two));
}

TEST(RepeatedFrames, RepeatsTakeTheNextNumbersAndTheEncodersFramesMoveOnPastThem) {
    auto frames = RepeatedFrames::learn(sps(2), slice(false, 1));
    ASSERT_TRUE(frames);
    // IDR 0, two repeats (1, 2); the encoder's frame 1 becomes 3; a repeat
    // 4; its frame 2 becomes 5. A key frame starts again at 0, with no shift.
    EXPECT_EQ(frameNum(frames->renumber(slice(true, 0))), 0);
    EXPECT_EQ(frameNum(frames->repeat()), 1);
    EXPECT_EQ(frameNum(frames->repeat()), 2);
    EXPECT_EQ(frameNum(frames->renumber(slice(false, 1))), 3);
    EXPECT_EQ(frameNum(frames->repeat()), 4);
    EXPECT_EQ(frameNum(frames->renumber(slice(false, 2))), 5);
    EXPECT_EQ(frameNum(frames->renumber(slice(true, 0))), 0);
    EXPECT_EQ(frameNum(frames->renumber(slice(false, 1))), 1);
    // Past 15 the numbers wrap, as 4 bits do.
    for (int n = 2; n <= 15; ++n) EXPECT_EQ(frameNum(frames->repeat()), n);
    EXPECT_EQ(frameNum(frames->repeat()), 0);
    EXPECT_EQ(frameNum(frames->renumber(slice(false, 2))), 1);
}

TEST(RepeatedFrames, ARewrittenNumberKeepsThePayloadAndItsEscapes) {
    auto frames = RepeatedFrames::learn(sps(2), slice(false, 1));
    ASSERT_TRUE(frames);
    frames->renumber(slice(true, 0));
    frames->repeat();
    // The payload's zero bytes are escaped (00 00 03 00): renumbered, the
    // slice is the same slice with the new number, escapes and all.
    const auto escaped = slice(false, 1);
    const std::uint8_t escape[] = {0, 0, 3};
    ASSERT_NE(std::search(escaped.begin(), escaped.end(), std::begin(escape), std::end(escape)), escaped.end());
    EXPECT_EQ(frames->renumber(escaped), slice(false, 2));
    // The repeat's own payload is the learnt slice's.
    EXPECT_EQ(frames->repeat(), slice(false, 3));
    // Other NAL units pass unchanged.
    const auto sei = Nal(0x06).u(8, 5).u(8, 0).bytes();
    EXPECT_EQ(frames->renumber(sei), sei);
}

}  // namespace
}  // namespace sv
