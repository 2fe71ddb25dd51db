// The X11 side of drawing into a window the program did not make (the
// screensaver's): finding the root window, checking a window id, and asking
// to hear when such a window is exposed or resized. This header does not
// include Xlib; only x11_windows.cpp does.
#pragma once

#include <cstdint>
#include <string>

namespace sv::window {

// The root window of $DISPLAY's default screen, or 0 with `error` set when
// there is no X display.
std::uint64_t x11RootWindow(std::string& error);

// Whether `id` is a window on $DISPLAY; when not, `error` says why.
bool x11WindowExists(std::uint64_t id, std::string& error);

// Asks the X server to send `display` (an Xlib Display*: SDL's connection,
// so that SDL turns them into window events) the window's Expose events,
// and its ConfigureNotify events too when `resizes`. The events the
// connection already selected on the window are kept.
void x11WatchWindow(void* display, std::uint64_t id, bool resizes);

}  // namespace sv::window
