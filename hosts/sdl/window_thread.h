// The window's thread: owns the window, the renderer and the event loop. It
// sleeps on the window system's events and draws only when there is
// something new to show: a frame from the program, the other phase of
// blinking text, or a window that was exposed, resized or toggled to full
// screen. Only the picture rows that changed are scaled and uploaded. It
// talks to the program's thread through the mailbox alone.
#pragma once

#include "hosts/sdl/mailbox.h"
#include "hosts/sdl/picture_layout.h"
#include "hosts/sdl/picture_scaler.h"
#include "hosts/sdl/sdl_backend.h"
#include "machine/screen.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sv::window {

using Clock = std::chrono::steady_clock;

struct DestroyWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct DestroyRenderer {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct DestroyTexture {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using WindowPtr = std::unique_ptr<SDL_Window, DestroyWindow>;
using RendererPtr = std::unique_ptr<SDL_Renderer, DestroyRenderer>;
using TexturePtr = std::unique_ptr<SDL_Texture, DestroyTexture>;

class WindowThread {
public:
    // `start` is the program clock's zero, which the blinking follows.
    WindowThread(Mailbox& box, Clock::time_point start);
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    // Opens the window, or takes the screensaver's; an error message when
    // there is no display, or no such window.
    std::optional<std::string> open(const WindowOptions& options);
    // Handles events and draws until the mailbox says stop.
    void loop();

private:
    double now() const;
    // 0 while blinking text shows, 1 while it is hidden.
    int blinkPhase() const;
    int millisecondsToNextBlink() const;
    void deliver(const Key& key);
    void requestClose();
    bool fullscreen() const;
    void toggleFullscreen();
    void handle(const SDL_Event& event);
    std::optional<std::string> takeForeignWindow(std::uint64_t id);
    // The screensaver's own window: true when the event ends it.
    bool endsScreensaver(const SDL_Event& event);
    void render(const Screen& screen);
    void present();
    bool upload(const PixelRect& picture);

    Mailbox& box_;
    Clock::time_point start_;
    std::optional<int> presents_;
    bool initialised_ = false;
    WindowPtr window_;
    WindowPtr wakeup_;  // drawing into another's window: what wakes the event wait
    RendererPtr renderer_;
    TexturePtr texture_;              // the picture, at its size in the window
    std::optional<Screen> current_;   // the latest screen taken from the program
    bool blinking_ = false;           // it has blinking text
    int shownPhase_ = 0;              // the blink phase it was rendered in
    RgbImage image_;                  // it, rendered
    std::optional<RowSpan> changed_;  // rows of image_ not yet in the texture
    PictureScaler scaler_;
    std::optional<RowSpan> uploaded_;   // picture rows uploaded for this present
    bool software_ = false;             // SDL's software renderer
    bool stale_ = false;                // the window needs presenting
    bool wholeWindow_ = true;           // all of it, not just changed rows
    bool integerScale_ = false;         // whole multiples of 320 x 240 only
    bool screensaver_ = false;          // keys go nowhere
    bool endOnInput_ = false;           // a key, a click or a move closes it
    std::optional<SDL_Point> pointer_;  // where the pointer was first seen
};

}  // namespace sv::window
