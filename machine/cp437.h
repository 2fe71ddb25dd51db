// Code page 437: the character set of the text screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sv {

char32_t cp437ToUnicode(std::uint8_t c);
// UTF-8 of a code-page-437 string.
std::string cp437ToUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t cp);

// The code-page-437 character that shows `cp`, if there is one. Control
// characters (below 32, and 127) are not typed characters and have none.
std::optional<std::uint8_t> cp437FromUnicode(char32_t cp);

// The first character of UTF-8 text as code page 437, and how many bytes it
// takes (at least 1 unless the text is empty). `byte` is empty when those
// bytes are malformed (cut short, overlong, a stray continuation byte) or
// name a character code page 437 lacks.
struct Cp437Char {
    std::optional<std::uint8_t> byte;
    std::size_t length = 0;
};
Cp437Char firstCp437Char(std::string_view utf8);

// Typed text (UTF-8) as code-page-437 characters, one per character the
// screen can show; everything else is dropped.
std::string cp437FromUtf8(std::string_view utf8);

// Stored names (a file's name where it is kept as UTF-8) and the program's
// code-page-437 names map one to one: cp437ToUtf8 one way, this the other.
// Nothing when the UTF-8 is malformed or holds a character code page 437
// lacks (or a control character): such a name cannot be typed, so it names
// no display.
std::optional<std::string> cp437NameFromUtf8(std::string_view utf8);

}  // namespace sv
