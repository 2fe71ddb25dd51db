#include "hosts/sdl/x11_windows.h"

#include <X11/Xlib.h>

#include <memory>

namespace sv::window {

namespace {

struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

// An X error (a window id that names nothing) is noted, not fatal, on the
// connection these checks open for themselves.
bool xErrorSeen = false;
int noteXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

}  // namespace

std::uint64_t x11RootWindow(std::string& error) {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        error = "cannot open the X display";
        return 0;
    }
    return DefaultRootWindow(display.get());
}

bool x11WindowExists(std::uint64_t id, std::string& error) {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        error = "cannot open the X display";
        return false;
    }
    XSync(display.get(), False);
    xErrorSeen = false;
    auto previous = XSetErrorHandler(noteXError);
    XWindowAttributes attributes{};
    Status found = XGetWindowAttributes(display.get(), static_cast<Window>(id), &attributes);
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    if (!found || xErrorSeen) {
        error = "no such window";
        return false;
    }
    return true;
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
