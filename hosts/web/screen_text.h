// The screen as text for a screen reader: the page mirrors these rows into a
// live region, so menus, questions and messages are read aloud. Pure, no
// Emscripten.
#pragma once

#include "machine/cp437.h"
#include "machine/screen.h"

#include <array>
#include <cstdint>
#include <string>

namespace sv::web {

using ScreenText = std::array<std::string, Screen::Rows>;

// Row by row, in UTF-8: a text screen's words, or a graphics screen's
// description in the first row (without one, the text printed on it). Shades,
// box lines and blocks draw pictures and read as blanks; runs of blanks read
// as one; a row with no letter or digit is left empty.
inline ScreenText screenText(const Screen& screen) {
    ScreenText rows;
    if (screen.isGraphics() && !screen.description().empty()) {
        rows[0] = screen.description();
        return rows;
    }
    for (int row = 1; row <= Screen::Rows; ++row) {
        std::string& text = rows[static_cast<std::size_t>(row - 1)];
        bool words = false, gap = false;
        for (int col = 1; col <= screen.columns(); ++col) {
            std::uint8_t c = screen.cell(row, col).ch;
            if (c == ' ' || c == 0 || c == 255 || (c >= 176 && c <= 223)) {
                gap = !text.empty();
                continue;
            }
            if (gap) text += ' ';
            gap = false;
            appendUtf8(text, cp437ToUnicode(c));
            words =
                words || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= 128 && c <= 165);
        }
        if (!words) text.clear();
    }
    return rows;
}

}  // namespace sv::web
