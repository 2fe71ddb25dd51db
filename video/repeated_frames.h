// H.264 frames that show the frame before them again, made without the
// encoder. A video on a constant 60 fps grid repeats many pictures; the
// encoder gets each distinct picture once, and each repeat becomes a copy of
// one small P slice whose macroblocks are all skipped, learnt once from the
// encoder itself. Every frame stays a reference frame, so the frame numbers
// of the encoder's own frames after a repeat move on by one: renumber()
// does that. Packets are Annex B (start codes), as FFmpeg's libx264 gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sv {

class RepeatedFrames {
public:
    // From the stream's parameter sets and a packet the same encoder made
    // for a frame equal to the one before it (its slice: all skipped).
    // Nullopt when the stream is not one repeats can be put in: picture
    // order from anything but the frame numbers (B-frames), scaling
    // matrices, separate colour planes, or no single small P slice.
    static std::optional<RepeatedFrames> learn(std::span<const std::uint8_t> parameterSets,
                                               std::span<const std::uint8_t> repeat);

    // An encoder's packet with its frame numbers moved on past the repeats
    // put in since its last key frame.
    std::vector<std::uint8_t> renumber(std::span<const std::uint8_t> packet);
    // The next frame: the last one again.
    std::vector<std::uint8_t> repeat();

private:
    int frameNumBits_ = 0;
    std::vector<std::uint8_t> slice_;  // the repeat's slice, unescaped, NAL header included
    std::size_t frameNumAt_ = 0;       // its frame number's first bit in slice_
    std::uint32_t lastFrameNum_ = 0;   // of the last frame given out
    std::uint32_t added_ = 0;          // repeats since the last key frame
};

}  // namespace sv
