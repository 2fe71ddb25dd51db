/*
 * Turns option text into numbers without throwing: text that is not wholly a valid number or time
 * yields nullopt, and the caller decides how to report it.
 */
#include "hosts/headless/option_numbers.h"

#include "machine/backend.h"

#include <charconv>
#include <cmath>

namespace sv {

std::optional<double> parseSeconds(std::string_view text) {
    // from_chars would itself accept "-1", "inf" and "nan"; requiring a digit or point first keeps
    // them out.
    if (text.empty() || !(text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Parsing must reach the end of the text, so "5s" is refused.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0 || v > MaxRunSeconds)
        return std::nullopt;
    return v;
}

std::optional<double> parseClock(std::string_view text) {
    int fields[3] = {};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ':') return std::nullopt;
            ++at;
        }
        std::size_t digits = 0;
        // Stops at three digits, enough to show that a field is too long.
        while (at + digits < text.size() && digits < 3 && text[at + digits] >= '0' && text[at + digits] <= '9')
            ++digits;
        if (digits < 1 || digits > 2) return std::nullopt;
        std::from_chars(text.data() + at, text.data() + at + digits, fields[i]);
        at += digits;
    }
    if (at != text.size() || fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
    return timeOfDay(fields[0], fields[1], fields[2]);
}

}  // namespace sv
