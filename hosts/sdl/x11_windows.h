// The X11 side of drawing into a window the program did not make (the
// screensaver's): the root window, checking a window id, and asking to hear
// when such a window is exposed or resized. Each works on an Xlib Display*
// (SDL's own connection, so that SDL turns the events into window events);
// this header does not include Xlib, only x11_windows.cpp does.
#pragma once

#include <cstdint>

namespace sv::window {

// The root window of the display's default screen.
std::uint64_t x11RootWindow(void* display);

// Whether `id` is a window on the display.
bool x11WindowExists(void* display, std::uint64_t id);

// Asks the X server for the window's Expose events, and its ConfigureNotify
// events too when `resizes`. The events the connection already selected on
// the window are kept.
void x11WatchWindow(void* display, std::uint64_t id, bool resizes);

}  // namespace sv::window
