// Deflate (RFC 1951) both ways, small and self-contained, for the display's
// link: the same bytes in, the same stream out, on every machine the program
// is built for. The inflater takes outside input: it is bounded, and refuses
// a stream it cannot read whole, and one that would inflate past its limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sv {

// The shortest of a stored, a fixed-code and a dynamic-code block for
// `data` (greedy matching with one step of lazy look-ahead), as one final
// block: a raw deflate stream, no zlib or gzip wrapper.
std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> data);

enum class InflateFault {
    None,
    Truncated,  // the stream ends before its last block does
    Corrupt,    // a code, a length or a distance no encoder writes
    TooLarge,   // it inflates to more than the limit
    Trailing,   // bytes, or set bits, after the last block
};

// The bytes `stream` inflates to, at most `limit` of them. Fails (nullopt,
// with the reason in *fault) unless the stream is one whole raw deflate
// stream ending in its last byte, with nothing but zero bits after its last
// block. Never writes more than `limit` bytes: the limit is checked before
// every byte, and a stored block's length before it is copied.
std::optional<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> stream, std::size_t limit,
                                                 InflateFault* fault = nullptr);

// CRC-32 as zlib and PNG compute it (the reflected polynomial 0xEDB88320).
std::uint32_t crc32(std::span<const std::uint8_t> data);

}  // namespace sv
