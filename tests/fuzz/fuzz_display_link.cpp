// Fuzz target: a display link is read or refused, never more; what is read
// fits the program's lists, and its canonical bytes read back the same
// display.
// The first byte says which layer the rest stands for, so that the fuzzer
// reaches past the checks that guard each: 0, the link's text; 1, a deflate
// stream (given the CRC of what it inflates to); 2, the canonical bytes
// (in a stored block, which costs the fuzzer nothing to make, and given
// their CRC).
#include "editing/display_link.h"
#include "machine/deflate.h"
#include "shell/state.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One final stored block of `bytes` (at most 65535).
std::vector<std::uint8_t> stored(std::span<const std::uint8_t> bytes) {
    const auto n = static_cast<std::uint16_t>(bytes.size());
    std::vector<std::uint8_t> out(5 + bytes.size());
    out[0] = 1;  // the last block, stored
    out[1] = static_cast<std::uint8_t>(n);
    out[2] = static_cast<std::uint8_t>(n >> 8);
    out[3] = static_cast<std::uint8_t>(~n);
    out[4] = static_cast<std::uint8_t>(~n >> 8);
    std::copy(bytes.begin(), bytes.end(), out.begin() + 5);
    return out;
}

std::string linkFor(std::vector<std::uint8_t> stream, std::span<const std::uint8_t> inflated) {
    const std::uint32_t crc = sv::crc32(inflated);
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(crc >> shift));
    return std::string(sv::LinkTag) + sv::encodeBase64Url(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::string link;
    switch (data[0] % 3) {
    case 0: link.assign(reinterpret_cast<const char*>(rest.data()), rest.size()); break;
    case 1: {
        const auto inflated = sv::inflate(rest, sv::MaxLinkPayloadBytes);
        link = linkFor({rest.begin(), rest.end()}, inflated ? std::span<const std::uint8_t>(*inflated) : rest);
        break;
    }
    default:
        if (rest.size() > sv::MaxLinkPayloadBytes) return 0;
        link = linkFor(stored(rest), rest);
        break;
    }
    std::string reason;
    const auto saved = sv::readDisplayLink(link, &reason);
    if (!saved) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    if (saved->display.routines.size() > std::size_t{sv::MaxRoutines} ||
        saved->display.songs.size() > std::size_t{sv::MaxSongs})
        __builtin_trap();
    // Its canonical bytes read back as the same display (in a stored block:
    // the encoder's own tests are in tests/machine, and its search for
    // matches would take the fuzzer's time).
    const auto canonical = sv::canonicalDisplayBytes(*saved);
    const auto again = sv::readDisplayLink(linkFor(stored(canonical), canonical));
    if (!again || !(again->display == saved->display) || again->sky != saved->sky) __builtin_trap();
    return 0;
}
