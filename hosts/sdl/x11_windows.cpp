#include "hosts/sdl/x11_windows.h"

#include <X11/Xlib.h>

namespace sv::window {

namespace {

// Set by the error handler below while a window id is checked. Xlib's
// handlers take no context, so the flag is the file's own.
bool xErrorSeen = false;
int noteXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

}  // namespace

std::uint64_t x11RootWindow(void* display) { return DefaultRootWindow(static_cast<Display*>(display)); }

bool x11WindowExists(void* display, std::uint64_t id) {
    auto* d = static_cast<Display*>(display);
    // An id that names nothing is an X error, fatal by default: it is
    // caught here, and the handler put back.
    XSync(d, False);
    xErrorSeen = false;
    auto previous = XSetErrorHandler(noteXError);
    XWindowAttributes attributes{};
    Status found = XGetWindowAttributes(d, static_cast<Window>(id), &attributes);
    XSync(d, False);
    XSetErrorHandler(previous);
    return found && !xErrorSeen;
}

void x11WatchWindow(void* display, std::uint64_t id, bool resizes) {
    auto* d = static_cast<Display*>(display);
    auto window = static_cast<Window>(id);
    XWindowAttributes attributes{};
    long mask = XGetWindowAttributes(d, window, &attributes) ? attributes.your_event_mask : 0;
    mask |= ExposureMask;
    if (resizes) mask |= StructureNotifyMask;
    XSelectInput(d, window, mask);
    XFlush(d);
}

}  // namespace sv::window
