// The memory-image file format of the sprite bank and the skyline files:
// 0xFD, segment, offset, length (16-bit little-endian words), the bytes, an
// optional trailing 0x1A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sv {

// The length is one 16-bit word.
constexpr std::size_t MaxMemoryImageBytes = 0xFFFF;

// The longest file holding `payload` bytes: header, bytes and the trailer.
constexpr std::size_t memoryImageFileBytes(std::size_t payload) { return 7 + payload + 1; }

// The file of `bytes`. Throws std::length_error when there are more than
// MaxMemoryImageBytes: a file cut short would load as a different image.
std::string encodeMemoryImage(std::span<const std::uint8_t> bytes);
// The payload, or nullopt when the header or the length is wrong.
std::optional<std::span<const std::uint8_t>> decodeMemoryImage(std::string_view file);

}  // namespace sv
