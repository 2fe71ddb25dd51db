/*
 * Takes Annex B packets apart into NAL units, changes the frame number bits in their slice headers
 * and puts them together again. learn() reads the width of that field from the sequence parameter
 * set and keeps one P slice with the bit position of its number. After that renumber() and
 * repeat() share lastFrameNum_ and added_, so they must be called in the order the frames are
 * written out.
 */
#include "video/repeated_frames.h"

namespace sv {

namespace {

constexpr int SliceNal = 1, KeySliceNal = 5, SequenceNal = 7;

// The NAL units of an Annex B stream, without their start codes.
std::vector<std::span<const std::uint8_t>> nalUnits(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    // Testing k + 2 < n keeps data shorter than three bytes from wrapping the unsigned size. A
    // result of n means no start code is left.
    auto startCode = [&](std::size_t from) {
        for (std::size_t k = from; k + 2 < n; ++k)
            if (data[k] == 0 && data[k + 1] == 0 && data[k + 2] == 1) return k;
        return n;
    };
    std::vector<std::span<const std::uint8_t>> units;
    for (std::size_t at = startCode(0); at < n;) {
        const std::size_t begin = at + 3, next = startCode(begin);
        std::size_t end = next;
        while (end > begin && data[end - 1] == 0) --end;  // a longer start code's zeros
        // Empty units are dropped, so callers can read nal[0] unchecked.
        if (end > begin) units.push_back(data.subspan(begin, end - begin));
        at = next;
    }
    return units;
}

// A NAL unit's payload without its emulation prevention bytes, and back.
std::vector<std::uint8_t> unescape(std::span<const std::uint8_t> nal) {
    std::vector<std::uint8_t> out;
    out.reserve(nal.size());
    int zeros = 0;
    for (std::uint8_t b : nal) {
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Writes one unit behind a four-byte start code, with a 3 put before any byte of 0 to 3 that
// follows two zeros, so that the payload cannot imitate a start code: 0 0 1 goes out as 0 0 3 1.
void appendNal(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> rbsp) {
    out.insert(out.end(), {0, 0, 0, 1});
    int zeros = 0;
    for (std::uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    if (!rbsp.empty() && rbsp.back() == 0) out.push_back(3);  // ends in a cabac_zero_word
}

// Reads the fields of a parameter set or slice header; past the end, or a
// number too long, it fails and reads zeros.
struct BitReader {
    std::span<const std::uint8_t> data;
    std::size_t at = 8;  // past the NAL header
    bool failed = false;

    std::uint32_t bits(int n) {
        std::uint32_t value = 0;
        for (int i = 0; i < n; ++i, ++at) {
            if (at / 8 >= data.size()) {
                failed = true;
                return 0;
            }
            value = value << 1 | ((data[at / 8] >> (7 - at % 8)) & 1);
        }
        return value;
    }
    // Unsigned Exp-Golomb: as many bits follow the first 1 as zeros came before it. 00101 has two
    // zeros, then 01, giving 4 - 1 + 1 = 4. More than 31 zeros fail, which keeps the shift below
    // 32.
    std::uint32_t ue() {
        int zeros = 0;
        while (!failed && bits(1) == 0)
            if (++zeros > 31) failed = true;
        if (failed) return 0;
        return (std::uint32_t{1} << zeros) - 1 + bits(zeros);
    }
};

// Overwrites n bits in place, highest first, without a bounds check: the field must have been read
// whole before, as frameNumAt() does.
void writeBits(std::vector<std::uint8_t>& data, std::size_t at, int n, std::uint32_t value) {
    for (int i = 0; i < n; ++i, ++at) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (at % 8));
        if ((value >> (n - 1 - i)) & 1)
            data[at / 8] |= mask;
        else
            data[at / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

// The frame number's place in a slice: after first_mb_in_slice,
// slice_type and pic_parameter_set_id. Zero when the header is cut short.
std::size_t frameNumAt(std::span<const std::uint8_t> rbsp, int frameNumBits, std::uint32_t* sliceType = nullptr) {
    BitReader r{rbsp};
    r.ue();
    const std::uint32_t type = r.ue();
    r.ue();
    if (sliceType) *sliceType = type;
    const std::size_t at = r.at;
    // Read only to prove that the field lies within the data. 0 can stand for failure because a
    // real position is at least 11: 8 header bits and three codes of one bit or more.
    r.bits(frameNumBits);
    return r.failed ? 0 : at;
}

}  // namespace

std::optional<RepeatedFrames> RepeatedFrames::learn(std::span<const std::uint8_t> parameterSets,
                                                    std::span<const std::uint8_t> repeat) {
    RepeatedFrames frames;
    for (auto nal : nalUnits(parameterSets)) {
        if ((nal[0] & 0x1f) != SequenceNal) continue;
        const std::vector<std::uint8_t> sps = unescape(nal);
        BitReader r{sps};
        const std::uint32_t profile = r.bits(8);
        r.bits(16);  // constraint flags, level
        r.ue();      // seq_parameter_set_id
        // These profiles have extra fields here, which must be stepped over exactly for the next
        // code to be the frame number's width.
        for (std::uint32_t high : {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135}) {
            if (profile != high) continue;
            if (r.ue() == 3) return std::nullopt;  // chroma 4:4:4, maybe in separate planes
            r.ue();
            r.ue();
            r.bits(1);
            if (r.bits(1)) return std::nullopt;  // scaling matrices
        }
        frames.frameNumBits_ = static_cast<int>(r.ue()) + 4;
        // Picture order count type 2: the order is the frame numbers'.
        if (r.ue() != 2 || r.failed || frames.frameNumBits_ > 16) return std::nullopt;
    }
    if (frames.frameNumBits_ == 0) return std::nullopt;
    int slices = 0;
    for (auto nal : nalUnits(repeat)) {
        if ((nal[0] & 0x1f) != SliceNal) continue;
        ++slices;
        frames.slice_ = unescape(nal);
    }
    std::uint32_t type = 99;
    // A nonzero nal_ref_idc marks a reference frame; repeat() counts on that when it takes a new
    // frame number each time.
    const bool reference = !frames.slice_.empty() && (frames.slice_[0] & 0x60) != 0;
    if (slices != 1 || !reference || frames.slice_.size() > 4096) return std::nullopt;
    frames.frameNumAt_ = frameNumAt(frames.slice_, frames.frameNumBits_, &type);
    // Slice types 0 and 5 both mean P.
    if (frames.frameNumAt_ == 0 || (type != 0 && type != 5)) return std::nullopt;
    return frames;
}

std::vector<std::uint8_t> RepeatedFrames::renumber(std::span<const std::uint8_t> packet) {
    const std::uint32_t mask = (std::uint32_t{1} << frameNumBits_) - 1;
    std::vector<std::uint8_t> out;
    out.reserve(packet.size() + 16);
    for (auto nal : nalUnits(packet)) {
        const int type = nal[0] & 0x1f;
        if (type != SliceNal && type != KeySliceNal) {
            appendNal(out, unescape(nal));
            continue;
        }
        std::vector<std::uint8_t> rbsp = unescape(nal);
        const std::size_t at = frameNumAt(rbsp, frameNumBits_);
        if (at == 0) {
            appendNal(out, rbsp);
            continue;
        }
        // This must come before the sum below, so that the key frame's own number is not moved.
        if (type == KeySliceNal) added_ = 0;  // numbers start again at a key frame
        BitReader r{rbsp, at};
        // Wraps at the field's width: with 4 bits, 14 after 3 repeats becomes 17 & 15 = 1. Several
        // slices of one frame get the same shift.
        const std::uint32_t frameNum = (r.bits(frameNumBits_) + added_) & mask;
        writeBits(rbsp, at, frameNumBits_, frameNum);
        lastFrameNum_ = frameNum;
        appendNal(out, rbsp);
    }
    return out;
}

// Numbers the kept slice one past the last frame given out and counts it for renumber(). After the
// encoder's frame 5, two repeats are 6 and 7, and the encoder's next frame, its own 6, becomes 6 +
// 2 = 8.
std::vector<std::uint8_t> RepeatedFrames::repeat() {
    const std::uint32_t mask = (std::uint32_t{1} << frameNumBits_) - 1;
    lastFrameNum_ = (lastFrameNum_ + 1) & mask;
    ++added_;
    writeBits(slice_, frameNumAt_, frameNumBits_, lastFrameNum_);
    std::vector<std::uint8_t> out;
    appendNal(out, slice_);
    return out;
}

}  // namespace sv
