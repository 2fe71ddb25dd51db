// The numbers a headless run is given: --max-seconds, --clock, and the
// seconds of {at S} and {after S} in key scripts. Each is a finite number in
// range, so no value turns a limit off or overflows on the way in.
#pragma once

#include <optional>
#include <string_view>

namespace sv {

// The longest virtual time a run or a key script may name: about 115 days.
inline constexpr double MaxRunSeconds = 1e7;

// A number of seconds, decimal (1, 2.5, 1e3), from 0 to MaxRunSeconds; nothing
// else (no sign, blanks, "inf" or "nan").
std::optional<double> parseSeconds(std::string_view text);

// A time of day, HH:MM:SS (one or two digits each), in seconds since midnight.
std::optional<double> parseClock(std::string_view text);

}  // namespace sv
