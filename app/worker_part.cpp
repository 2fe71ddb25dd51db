#include "app/worker_part.h"

#include <charconv>
#include <cstdint>

namespace sv {

std::string partArgument(const VideoPart& part, int threads) {
    if (part.sound) return "sound:" + part.file;
    return "video:" + std::to_string(part.first) + ":" + std::to_string(part.end) + ":" + std::to_string(threads) +
           ":" + part.file;
}

namespace {

// The number before the next ':' of `text`, which moves past it.
std::optional<std::int64_t> field(std::string_view& text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + colon, value);
    if (error != std::errc() || end != text.data() + colon || value < 0) return std::nullopt;
    text.remove_prefix(colon + 1);
    return value;
}

}  // namespace

std::optional<PartArgument> parsePartArgument(std::string_view text) {
    PartArgument a;
    if (text.starts_with("sound:")) {
        a.part.sound = true;
        a.part.file = text.substr(6);
        a.threads = 1;  // its picture encoder is never fed
    } else if (text.starts_with("video:")) {
        text.remove_prefix(6);
        auto first = field(text), end = field(text), threads = field(text);
        if (!first || !end || !threads || *first >= *end || *threads > 1024) return std::nullopt;
        a.part.first = *first;
        a.part.end = *end;
        a.threads = static_cast<int>(*threads);
        a.part.file = text;
    } else {
        return std::nullopt;
    }
    if (a.part.file.empty()) return std::nullopt;
    return a;
}

}  // namespace sv
