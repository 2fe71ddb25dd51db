// The memory-image file format of the sprite bank and the skyline files:
// 0xFD, segment, offset, length (16-bit little-endian words), the bytes, an
// optional trailing 0x1A.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sv {

std::string encodeMemoryImage(std::span<const std::uint8_t> bytes);
// The payload, or nullopt when the header or the length is wrong.
std::optional<std::span<const std::uint8_t>> decodeMemoryImage(std::string_view file);

}  // namespace sv
