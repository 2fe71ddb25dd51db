// Browser key presses to the program's keys. The page hands over each
// keydown's `key` value (the DOM's name for it: "a", "Enter", "ArrowUp",
// "F7" ...); printable characters come as themselves, already shifted and
// laid out by the browser. Pure, no Emscripten.
#pragma once

#include "machine/cp437.h"
#include "machine/keys.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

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
    // Anything else is typed text when it is one character the screen can
    // show; longer names are keys the program has no use for.
    Cp437Char typed = firstCp437Char(domKey);
    if (typed.byte && typed.length == domKey.size()) return Key(1, static_cast<char>(*typed.byte));
    return std::nullopt;
}

}  // namespace sv::web
