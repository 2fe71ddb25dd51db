// A window of another program, as a screensaver host makes one for the
// saver to draw into: foreign_window WIDTH HEIGHT opens a plain X11 window
// of that size named "foreign window", maps it, prints its id (decimal) on
// a line once it is on the screen, and keeps it open, untouched, until it
// is killed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: foreign_window WIDTH HEIGHT\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "foreign_window: the size wants two numbers above 0\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "foreign_window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    // Grey, so a saver that draws nothing shows.
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, BlackPixel(display, screen), 0x808080);
    XStoreName(display, window, "foreign window");
    // A fixed size, so a window manager (if any) does not change it.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event; XNextEvent(display, &event), event.type != MapNotify;) {
    }
    std::printf("%lu\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    // Its events are read (and dropped), so the connection never backs up.
    for (XEvent event;;) XNextEvent(display, &event);
}
