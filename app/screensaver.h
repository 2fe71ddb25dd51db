// The shows as a screensaver (--screensaver): one after another, with no
// menus and no keys, until the program is ended (a signal, input in its
// own full-screen window, or headless, the end of the key script).
#pragma once

#include "app/options.h"
#include "hosts/sdl/sdl_backend.h"
#include "machine/machine.h"
#include "shell/state.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// The scene of each show stays up this long before its first firework: a
// calm moment between two shows.
constexpr double SaverHoldSeconds = 2;

// A window id as X11 tools print them: decimal, or hexadecimal after 0x;
// nothing when `text` is not one.
std::optional<std::uint64_t> parseWindowId(std::string_view text);

// Where the saver draws: --window-id's window, else $XSCREENSAVER_WINDOW's
// (`environment`, null when unset), else the root window with -root, else
// a full-screen window of its own. Sound only with --sound. Exits with a
// message when the variable holds no window id.
WindowOptions screensaverWindow(const Options& o, const char* environment);

// One show to play: the demo, or display `name` in `folder`.
struct SaverShow {
    std::string folder;
    std::string name;  // empty: the demo
    friend bool operator==(const SaverShow&, const SaverShow&) = default;
};

// The shows `displays` name, in order: "demo", a display (NAME, NAME.fir,
// FOLDER/NAME) or a folder (its displays, by name; a name ending in / is
// taken for a folder). A folder that cannot
// be read, or that holds no display, is left out with a line in `faults`;
// with nothing left, the demo.
std::vector<SaverShow> saverShows(const std::vector<std::string>& displays, std::vector<std::string>& faults);

// Plays the shows of o.saver over and over, in turn or shuffled afresh each
// round, with music only when o.saver.sound. A display that does not load,
// or whose show fails, is skipped with a line on `log`; a round in which
// nothing played plays the demo. Returns only by an exception (ProgramEnd,
// BankMissing, or a headless host's end).
void runScreensaver(State& state, Machine& machine, const SaverOptions& saver, std::ostream& log);

}  // namespace sv
