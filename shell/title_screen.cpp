// Start-up and the title screen: a rocket standing upright with the title on
// its label, drawn while the sprite bank and the catalogues load.
#include "shell/sprite_bank.h"
#include "shell/steps.h"

namespace sv {

namespace {

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

void at(Machine& m, int row, int col, int fg, int bg, const std::string& text) {
    m.color(fg, bg);
    m.locate(row, col);
    m.print(text);
}

void drawTitle(Machine& m) {
    const std::string block = "\xDB", half = "\xDC";
    at(m, 1, 16, 1, 0, "    " + half + block + half);
    at(m, 2, 16, 1, 0, "  " + half + repeat('\xDB', 5) + half);
    at(m, 3, 16, 1, 0, half + repeat('\xDB', 9) + half);
    const std::string body = "\xB2" + repeat('\xDB', 7) + "\xB2";
    for (int row = 4; row <= 6; ++row) at(m, row, 17, 4, 0, body);
    const std::string empty = "\xBA" + repeat(' ', 30) + "\xBA";
    at(m, 7, 5, 4, 11, "\xC9" + repeat('\xCD', 30) + "\xBB");
    at(m, 8, 5, 4, 11, empty);
    at(m, 9, 5, 4, 11, empty);
    at(m, 10, 5, 4, 11, "\xBA" + repeat(' ', 10) + "STARVELLO" + repeat(' ', 11) + "\xBA");
    for (int row = 11; row <= 13; ++row) at(m, row, 5, 4, 11, empty);
    at(m, 14, 5, 4, 11, "\xC8" + repeat('\xCD', 30) + "\xBC");
    for (int row = 15; row <= 18; ++row) at(m, row, 17, 4, 0, body);
    at(m, 19, 20, 30, 0, "*");
    m.color(1, 0);
    m.print("\xF5");
    at(m, 22, 3, 3, 0, "A fireworks display designer & player");
    at(m, 23, 11, 3, 0, "by the STARVELLO team");
}

}  // namespace

void loadProgramData(State& state, Machine& machine) {
    loadSpriteBank(state, machine);
    loadCatalogues(state);
    state.blankLine = blankLineText();
}

Step titleScreen(State& state, Machine& machine) {
    machine.cls();
    machine.setF1Handler([&machine] { bossKey(machine); });
    machine.textMode(40);
    drawTitle(machine);
    loadProgramData(state, machine);
    at(machine, 13, 5, 4, 11, "\xBA    press a key to continue   \xBA");
    state.lastKey = machine.waitAnyKey();
    return Step::MainMenu;
}

}  // namespace sv
