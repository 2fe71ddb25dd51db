// Menus and screens are tables of texts: each at its row and column, in its
// foreground colour, ending its line or not. Printed in table order.
#pragma once

#include "machine/machine.h"

#include <span>
#include <string_view>

namespace sv {

struct TextLine {
    int row;
    int col;
    int colour;  // foreground; the background stays as it is
    std::string_view text;
    bool lineEnd = false;
};

inline void printLines(Machine& machine, std::span<const TextLine> lines) {
    for (const TextLine& line : lines) {
        machine.color(line.colour);
        machine.locate(line.row, line.col);
        machine.print(line.text, line.lineEnd);
    }
}

}  // namespace sv
