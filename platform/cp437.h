// Code page 437: the character set of the text screens.
#pragma once

#include <cstdint>
#include <string>

namespace sv {

char32_t cp437ToUnicode(std::uint8_t c);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace sv
