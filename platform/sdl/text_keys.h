// Typed text (UTF-8, as the window system delivers it) to the program's keys:
// printable characters as their code-page-437 bytes. Pure, no SDL.
#pragma once

#include "platform/cp437.h"
#include "platform/keys.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sv::window {

// The code-page-437 byte showing `cp`, if there is one. Control characters
// (below 32, and 127) are not typed characters and have none.
inline std::optional<std::uint8_t> cp437FromUnicode(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
    if (cp < 0xA0) return std::nullopt;
    for (int c = 0x80; c <= 0xFF; ++c)
        if (cp437ToUnicode(static_cast<std::uint8_t>(c)) == cp) return static_cast<std::uint8_t>(c);
    return std::nullopt;
}

// Decodes UTF-8 text into keys. Malformed sequences and characters the
// screen cannot show are skipped.
inline std::vector<Key> keysFromText(std::string_view utf8) {
    std::vector<Key> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + extra >= utf8.size()) {
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            ++i;
            continue;
        }
        // Overlong forms name nothing.
        static constexpr std::array<char32_t, 4> Least = {0, 0x80, 0x800, 0x10000};
        if (cp >= Least[extra]) {
            if (auto c = cp437FromUnicode(cp)) out.push_back(Key(1, static_cast<char>(*c)));
        }
        i += extra + 1;
    }
    return out;
}

}  // namespace sv::window
