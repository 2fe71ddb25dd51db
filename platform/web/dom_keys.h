// Browser key presses to the program's keys. The page hands over each
// keydown's `key` value (the DOM's name for it: "a", "Enter", "ArrowUp",
// "F7" ...); printable characters come as themselves, already shifted and
// laid out by the browser. Pure, no Emscripten.
#pragma once

#include "platform/machine.h"
#include "platform/sdl/text_keys.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sv::web {

// The key for a DOM key value, or nullopt for keys the program has no use
// for (Shift, CapsLock, dead keys, characters the screen cannot show).
inline std::optional<Key> keyFromDom(std::string_view domKey) {
    static constexpr std::array<std::pair<std::string_view, char>, 4> Plain = {{
        {"Enter", keys::Enter},
        {"Backspace", keys::Backspace},
        {"Escape", keys::Esc},
        {"Tab", keys::Tab},
    }};
    static constexpr std::array<std::pair<std::string_view, int>, 12> Extended = {{
        {"ArrowUp", keys::Up},
        {"ArrowDown", keys::Down},
        {"ArrowLeft", keys::Left},
        {"ArrowRight", keys::Right},
        {"Home", keys::Home},
        {"End", keys::End},
        {"PageUp", keys::PgUp},
        {"PageDown", keys::PgDn},
        {"Insert", keys::Ins},
        {"Delete", keys::Del},
        {"F11", keys::F11},
        {"F12", keys::F12},
    }};
    for (const auto& [name, c] : Plain)
        if (domKey == name) return Key(1, c);
    for (const auto& [name, code] : Extended)
        if (domKey == name) return keys::extended(code);
    if (domKey.size() == 2 && domKey[0] == 'F' && domKey[1] >= '1' && domKey[1] <= '9')
        return keys::extended(keys::F1 + (domKey[1] - '1'));
    if (domKey == "F10") return keys::extended(keys::F10);
    // Anything else with a name longer than one character is a named key;
    // one character (one UTF-8 sequence) is typed text.
    std::vector<Key> typed = window::keysFromText(domKey);
    if (typed.size() == 1 && typed[0].size() == 1) {
        std::size_t length = domKey.size();
        auto lead = static_cast<unsigned char>(domKey[0]);
        std::size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length == expected) return typed[0];
    }
    return std::nullopt;
}

}  // namespace sv::web
