// Fuzz target: the numbers and sizes of the command line. Whatever the text,
// a number comes back finite and in range, and written out again it reads
// as the same number; a video size comes back as a size a frame can have.
#include "hosts/headless/option_numbers.h"
#include "video/video_picture.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto s = sv::parseSeconds(text)) {
        if (!std::isfinite(*s) || *s < 0 || *s > sv::MaxRunSeconds) __builtin_trap();
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *s);
        if (ec != std::errc() || sv::parseSeconds(std::string_view(buffer, end)) != *s) __builtin_trap();
    }
    if (auto c = sv::parseClock(text)) {
        if (*c < 0 || *c >= 86400 || *c != std::floor(*c)) __builtin_trap();
        int t = static_cast<int>(*c);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
        if (sv::parseClock(buffer) != *c) __builtin_trap();
    }
    if (auto v = sv::parseVideoSize(text)) {
        if (v->width <= 0 || v->height <= 0 || v->width > 7680 || v->height > 7680 || v->width % 2 || v->height % 2)
            __builtin_trap();
        if (sv::parseVideoSize(std::to_string(v->width) + "x" + std::to_string(v->height)) != v) __builtin_trap();
    }
    return 0;
}
