// Code page 437: the character set of the text screens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sv {

char32_t cp437ToUnicode(std::uint8_t c);
// UTF-8 of a code-page-437 string.
std::string cp437ToUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace sv
