/*
 * Packs bytes behind a 7-byte header (mark, four address bytes, payload length) and unpacks them,
 * refusing a file whose size disagrees with that length.
 */
#include "machine/memory_image.h"

#include <stdexcept>

namespace sv {

std::string encodeMemoryImage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > MaxMemoryImageBytes)
        throw std::length_error("a memory image holds at most " + std::to_string(MaxMemoryImageBytes) + " bytes, not " +
                                std::to_string(bytes.size()));
    const std::size_t n = bytes.size();
    std::string out;
    out.reserve(7 + n);
    out += static_cast<char>(0xFD);
    out.append(4, '\0');  // segment and offset, unused
    // Low byte first: 13,600 (0x3520) is stored as 0x20, 0x35.
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out.append(reinterpret_cast<const char*>(bytes.data()), n);
    return out;
}

std::optional<std::span<const std::uint8_t>> decodeMemoryImage(std::string_view file) {
    // The size test also keeps the subtraction of 7 below from wrapping.
    if (file.size() < 7 || static_cast<std::uint8_t>(file[0]) != 0xFD) return std::nullopt;
    std::size_t n =
        static_cast<std::uint8_t>(file[5]) | (static_cast<std::size_t>(static_cast<std::uint8_t>(file[6])) << 8);
    std::size_t rest = file.size() - 7;
    // One extra byte passes only if it is 0x1A, and stays out of the result.
    bool trailer = rest == n + 1 && static_cast<std::uint8_t>(file.back()) == 0x1A;
    if (rest != n && !trailer) return std::nullopt;
    // Points into the caller's `file`, which must outlive it.
    return std::span(reinterpret_cast<const std::uint8_t*>(file.data()) + 7, n);
}

}  // namespace sv
