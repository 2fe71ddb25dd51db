// Keys as the program reads them, and their names in key scripts and traces.
#pragma once

#include <string>
#include <string_view>

namespace sv {

// A key as the program reads it: one character, or two (0, code) for an
// extended key.
using Key = std::string;
namespace keys {
constexpr char Esc = 27, Enter = 13, Backspace = 8, Tab = 9;
constexpr int Up = 72, Down = 80, Left = 75, Right = 77;
constexpr int F1 = 59, F7 = 65, F10 = 68, F11 = 133, F12 = 134;
constexpr int Home = 71, End = 79, PgUp = 73, PgDn = 81, Ins = 82, Del = 83;
inline Key extended(int code) { return Key{'\0', static_cast<char>(code)}; }
inline bool isExtended(const Key& k) { return k.size() == 2 && k[0] == '\0'; }
// The key-script name of a key ("a", "{enter}", "{f1}" ...).
std::string name(const Key& k);
}  // namespace keys

// A letter key in lower case, so menus take upper and lower case alike; any
// other key as it is.
std::string lowerKey(std::string_view key);

}  // namespace sv
