// The window backend: a real window, the keyboard, the audio device.
// This header does not include SDL; only the sources in this folder do.
#pragma once

#include "machine/machine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sv {

struct WindowOptions {
    bool fullscreen = false;
    bool mute = false;
    bool integerScale = false;  // the picture in whole multiples of 320 x 240 only
    // The screensaver's places: an X11 window made by someone else (its
    // id), or the root window; with neither, a full-screen window of its
    // own that a key, a click or a move of the mouse closes. Keys never
    // reach the program.
    bool screensaver = false;
    std::uint64_t intoWindow = 0;
    bool intoRoot = false;
};

// The backend, or nullptr with `error` set when no window can be opened
// (for instance, no display).
std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error);

}  // namespace sv
