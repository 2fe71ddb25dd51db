// Deflate and inflate against zlib: zlib reads every stream the encoder
// writes, the inflater reads zlib's streams of every kind, and a damaged
// stream or a bomb is refused within its limit.
#include "machine/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes a raw deflate stream with zlib and returns what came out, so the encoder is judged by an
// independent reader. The negative window bits, -15, tell zlib to expect no zlib header or
// checksum around the blocks.
Bytes zlibInflate(const Bytes& stream, std::size_t expected) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    // The 16 spare bytes let a stream that decodes to more than expected show its extra output,
    // and keep the buffer non-empty when nothing is expected.
    Bytes out(expected + 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH the whole stream must decode in this one call; a stream that lacks its final
    // block or overflows the buffer gives another status.
    const int status = ::inflate(&z, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "zlib left bytes of the stream unread";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// The reverse helper: zlib writes a raw stream, and level and strategy steer which kinds of block
// and match it holds.
Bytes zlibDeflate(const Bytes& data, int level, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound gives the worst-case size for these settings, so a single Z_FINISH call has
    // room to end the stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The seed fixes the sequence, so a failing sample comes out the same on the next run.
Bytes noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

std::vector<std::pair<std::string, Bytes>> samples() {
    Bytes runs;
    // Run lengths go 0, 13, 26 up to 299 at k = 23, then wrap to 12 at k = 24. Those from 260 up
    // exceed deflate's longest match of 258 and need more than one.
    for (int k = 0; k < 40; ++k)
        runs.insert(runs.end(), static_cast<std::size_t>(k * 13 % 300), static_cast<std::uint8_t>(k));
    Bytes fewSymbols = noise(3000, 3);
    for (auto& b : fewSymbols) b &= 3;
    // Sizes sit around the format's limits: 259 equal bytes are one literal and one longest match,
    // and 70000 bytes exceed the 65535 a stored block can hold.
    return {
        {"empty", {}},
        {"one byte", {7}},
        {"short text", text("abc")},
        {"zeros", Bytes(3300, 0)},
        {"a run of 259", Bytes(259, 0xAA)},
        {"repeated text", text(std::string(50, 'x') + "the quick brown fox, the quick brown fox, the quick brown fox")},
        {"runs of every length", runs},
        {"four symbols", fewSymbols},
        {"noise", noise(4000, 1)},
        {"longer than a stored block", noise(70000, 2)},
    };
}

TEST(Deflate, ZlibReadsEveryStreamAndTheInflaterReadsItBack) {
    for (const auto& [name, data] : samples()) {
        SCOPED_TRACE(name);
        const Bytes stream = sv::deflate(data);
        EXPECT_EQ(zlibInflate(stream, data.size()), data);
        // Starts as a fault so that the check for None proves a successful call writes it.
        InflateFault fault = InflateFault::Corrupt;
        // The limit is exactly the data's size, so output that just reaches the limit must be
        // accepted.
        const auto back = sv::inflate(stream, data.size(), &fault);
        ASSERT_TRUE(back);
        EXPECT_EQ(fault, InflateFault::None);
        EXPECT_EQ(*back, data);
        // Compressible data is compressed; noise costs at most the stored
        // blocks' headers.
        EXPECT_LE(stream.size(), data.size() + 5 * (data.size() / 65535 + 1));
    }
    // Fixed codes would need about 24 bytes here, 13 matches at 13 bits or more each, so staying
    // under 20 takes a block with its own code tables.
    EXPECT_LT(sv::deflate(Bytes(3300, 0)).size(), 20u);
}

TEST(Deflate, TheInflaterReadsZlibStreamsOfEveryKind) {
    // Level 0 gives stored blocks, Z_FIXED the predefined codes, Z_HUFFMAN_ONLY literals without
    // matches, and Z_RLE matches at distance 1 only.
    const std::pair<int, int> kinds[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY},
                                         {9, Z_DEFAULT_STRATEGY}, {9, Z_FIXED},
                                         {9, Z_HUFFMAN_ONLY},     {9, Z_RLE}};
    for (const auto& [name, data] : samples()) {
        for (const auto& [level, strategy] : kinds) {
            SCOPED_TRACE(name + " at level " + std::to_string(level) + ", strategy " + std::to_string(strategy));
            const auto back = sv::inflate(zlibDeflate(data, level, strategy), data.size());
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, data);
        }
    }
}

TEST(Deflate, DamagedStreamsAndBombsAreRefusedWithinTheLimit) {
    const Bytes data = text("fireworks over the skyline, fireworks over the skyline: 3 bursts");
    const Bytes stream = sv::deflate(data);
    Bytes badPadding = stream;
    // Bits fill each byte from the lowest, so the top bit of the last byte is padding after this
    // text's end-of-block code.
    badPadding.back() = static_cast<std::uint8_t>(badPadding.back() | 0x80);
    // LEN is 5, so its complement would be FA FF; FB FF is off by one.
    Bytes storedLengths = {0x01, 0x05, 0x00, 0xFB, 0xFF, 'a', 'b', 'c', 'd', 'e'};  // NLEN is not ~LEN
    // Each case pairs a stream and an output limit with the exact fault expected. In the distance
    // case, the bits after the header spell a match of length 3 at distance 1 before any output
    // exists.
    const struct {
        std::string what;
        Bytes stream;
        std::size_t limit;
        InflateFault fault;
    } cases[] = {
        {"nothing", {}, 100, InflateFault::Truncated},
        {"cut short", Bytes(stream.begin(), stream.end() - 2), 100, InflateFault::Truncated},
        {"a byte after the last block",
         [&] {
             Bytes b = stream;
             b.push_back(0);
             return b;
         }(),
         100, InflateFault::Trailing},
        {"set bits after the last block", badPadding, 100, InflateFault::Trailing},
        {"block type 3", {0x07, 0x00}, 100, InflateFault::Corrupt},
        {"a stored block whose lengths disagree", storedLengths, 100, InflateFault::Corrupt},
        {"a distance before the start", {0x03, 0x02}, 100, InflateFault::Corrupt},
        {"a megabyte of zeros past a limit of 8192", zlibDeflate(Bytes(1 << 20, 0), 9, Z_DEFAULT_STRATEGY), 8192,
         InflateFault::TooLarge},
        {"a stored block past the limit", sv::deflate(noise(200, 4)), 100, InflateFault::TooLarge},
        {"one byte past the limit", stream, data.size() - 1, InflateFault::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InflateFault fault = InflateFault::None;
        EXPECT_FALSE(sv::inflate(c.stream, c.limit, &fault));
        EXPECT_EQ(fault, c.fault);
    }
    // Every cut of a stream fails; none reads outside it (the sanitizers watch).
    const Bytes picture = sv::deflate(noise(500, 5));
    // The limit of 1000 is above the 500 bytes encoded, so a cut can't be refused merely for size.
    // The loop stops one short of the full length, which would decode.
    for (std::size_t n = 0; n < picture.size(); ++n)
        EXPECT_FALSE(sv::inflate(std::span(picture).first(n), 1000)) << "cut to " << n << " bytes";
}

// zlib's running checksum starts from 0, which is also the result for the empty sample.
TEST(Deflate, Crc32IsZlibs) {
    for (const auto& [name, data] : samples())
        EXPECT_EQ(sv::crc32(data), ::crc32(0, data.data(), static_cast<uInt>(data.size()))) << name;
}

}  // namespace
}  // namespace sv
