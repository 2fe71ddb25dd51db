// The skyline editor: the user draws a skyline with the arrow keys in four
// colours below the limit line; F10 captures the bottom rows as the user
// skyline image (shell/bank.h), with the blinking pen taken off first.
#include "editing/steps.h"

#include <algorithm>
#include <string>

namespace sv {

namespace {

// The limit line: level at row 159 except for a notch that dips to row 185.
void limitLine(Machine& machine, int colour) {
    machine.plot(0, 159, colour);
    machine.lineTo(138, 159, colour);
    machine.lineTo(144, 185, colour);
    machine.lineTo(160, 185, colour);
    machine.lineTo(166, 159, colour);
    machine.lineTo(319, 159, colour);
}

// Above the notch's floor the pen is held: it may step one pixel in, then no
// arrow moves it.
bool inLockedZone(int x, int y) { return x >= 139 && x <= 167 && y < 184; }

class SkylineEditor {
public:
    SkylineEditor(State& state, Machine& machine) : s_(state), m_(machine) {}

    Step run() {
        start();
        for (;;) {
            // Blink: swap the pixel under the pen (black/white, cyan/magenta).
            m_.plot(x_, y_, 3 - m_.point(x_, y_));
            const Key key = m_.pollKey();
            if (key == "r")
                colour_ = 2;
            else if (key == "w")
                colour_ = 3;
            else if (key == "b")
                colour_ = 1;
            else if (key == "x")
                colour_ = 0;
            if (!keys::isExtended(key)) continue;
            switch (key[1]) {
            case keys::Up: move(0, -1); break;
            case keys::Down: move(0, 1); break;
            case keys::Left: move(-1, 0); break;
            case keys::Right: move(1, 0); break;
            case keys::F7: start(); break;
            case keys::F10: return finish();
            default: break;
            }
        }
    }

private:
    void start() {
        m_.cls();
        m_.graphicsMode();
        text(1, 7, "Use the arrow keys to draw.", true);
        text(3, 15, "w = white", true);
        text(4, 15, "b = blue", true);
        text(5, 15, "r = red", true);
        text(6, 15, "x = black", true);
        text(8, 3, "F7 = start over    F10 = finished", true);
        text(11, 5, "You start in lower left corner.", false);
        text(13, 11, "Stay below red line.", false);
        limitLine(m_, 2);
        m_.plot(0, 199, 3);
        x_ = 0;
        y_ = 199;
        colour_ = 3;
        move(0, 0);
    }

    void text(int row, int col, std::string_view words, bool lineEnd) {
        m_.locate(row, col);
        m_.print(words, lineEnd);
    }

    void move(int dx, int dy) {
        if (inLockedZone(x_, y_)) dx = dy = 0;
        const int oldX = x_, oldY = y_;
        // The pen stays on the screen, where its colour can be read.
        // Mended: the original let it wander off, where nothing is drawn.
        x_ = std::clamp(x_ + dx, 0, Screen::Width - 1);
        y_ = std::clamp(y_ + dy, 0, Screen::Height - 1);
        m_.line(oldX, oldY, x_, y_, colour_);
        drawn_ = colour_;
        m_.locate(16, 12);
        m_.print("X=");
        m_.printUsing("###", x_ + 1);
        m_.print("    Y=");
        m_.printUsing("###", 200 - y_);
        m_.describe("skyline editor, X=" + std::to_string(x_ + 1) + ", Y=" + std::to_string(200 - y_));
    }

    // The pixel under the pen is put back as drawn, so the picture saved is
    // the user's drawing whatever the blink's phase at F10.
    Step finish() {
        m_.plot(x_, y_, drawn_);
        limitLine(m_, 0);
        m_.capture(0, bank::UserSkylineTop, 319, 199, s_.images.slot(Slot::UserSkyline), slotNumber(Slot::UserSkyline));
        return Step::PrepareShow;
    }

    State& s_;
    Machine& m_;
    int x_ = 0, y_ = 199;
    int colour_ = 3;
    int drawn_ = 3;  // the colour drawn under the pen, which its blink swaps
};

}  // namespace

Step skylineEditor(State& state, Machine& machine) { return SkylineEditor(state, machine).run(); }

}  // namespace sv
