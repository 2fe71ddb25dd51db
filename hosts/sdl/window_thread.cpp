#include "hosts/sdl/window_thread.h"

#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/screen_changes.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/test_hooks.h"
#include "hosts/sdl/window_icon.h"
#include "hosts/sdl/x11_windows.h"

#include <SDL_syswm.h>
#include "machine/cp437.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace sv::window {

namespace {

// SDL's stand-in video drivers draw nowhere: with one of them chosen on its
// own there is no display to show the program on.
bool drawsNowhere(const char* driver) {
    if (!driver) return true;
    std::string_view d = driver;
    if (d != "offscreen" && d != "dummy" && d != "evdev") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return !(asked && d == asked);
}

}  // namespace

WindowThread::WindowThread(Mailbox& box, Clock::time_point start)
    : box_(box), start_(start), presents_(descriptorFrom("STARVELLO_PRESENTS_FD")) {}

namespace {

// SDL's connection to the X server, through one of its windows.
void* x11Display(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return nullptr;
    return wm.info.x11.display;
}

}  // namespace

// Window `id` (0: the root window), made by someone else, to draw into.
// Everything goes through SDL's own connection: a second one would leave a
// fresh X server with no client for a moment, and it resets then.
std::optional<std::string> WindowThread::takeForeignWindow(std::uint64_t id) {
    // SDL cuts its wait for events short (a frame handed over) with a
    // message to its newest window, which only the window's maker hears: a
    // hidden window of our own, made last, is the newest.
    wakeup_.reset(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN));
    void* display = wakeup_ ? x11Display(wakeup_.get()) : nullptr;
    if (!display) return std::string(wakeup_ ? "not an X11 display" : SDL_GetError());
    const bool root = id == 0;
    if (root) id = x11RootWindow(display);
    // An id that names nothing is refused here, not by an X error later.
    if (!x11WindowExists(display, id)) return "no such window: " + std::to_string(id);
    window_.reset(SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id))));
    if (!window_) return std::string(SDL_GetError());
    // SDL draws into it but never destroys it. It selects no events on it,
    // so its exposures and resizes are asked for here; not the root's
    // resizes, whose reports SDL cannot place (it looks for a parent the
    // root has not).
    x11WatchWindow(display, id, !root);
    wakeup_.reset(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN));
    if (!wakeup_) return std::string(SDL_GetError());
    return std::nullopt;
}

std::optional<std::string> WindowThread::open(const WindowOptions& options) {
    integerScale_ = options.integerScale;
    screensaver_ = options.screensaver;
    const bool foreign = options.screensaver && (options.intoWindow != 0 || options.intoRoot);
    endOnInput_ = options.screensaver && !foreign;
    // The software renderer's window surface comes straight from the
    // window system, not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The saver runs for hours in front of no one: the display may sleep.
    if (options.screensaver) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    bool started = false;
    {
        QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }
    if (!started) return std::string(SDL_GetError());
    initialised_ = true;
    if (drawsNowhere(SDL_GetCurrentVideoDriver())) return std::string("no display");
    if (foreign) {
        if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11")
            return std::string("drawing into another window needs X11");
        if (auto problem = takeForeignWindow(options.intoWindow)) return problem;
    } else {
        const bool fullscreen = options.fullscreen || options.screensaver;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), 960, 720};
        // The saver's window covers the screen even where no window
        // manager makes it full screen.
        if (options.screensaver && SDL_GetDisplayBounds(0, &place) == 0) flags |= SDL_WINDOW_BORDERLESS;
        window_.reset(SDL_CreateWindow("STARVELLO", place.x, place.y, place.w, place.h, flags));
        if (!window_) return std::string(SDL_GetError());
        SDL_SetWindowMinimumSize(window_.get(), 320, 240);
        // The window's own icon, for window lists and task switchers (SDL copies it).
        if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<unsigned char*>(IconPixels), IconSize, IconSize, 32, IconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
            SDL_SetWindowIcon(window_.get(), icon);
            SDL_FreeSurface(icon);
        }
        if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
    }
    // The picture is scaled here, row by changed row, and the renderer
    // only copies it to the window. SDL's software renderer draws
    // straight into the window (X11 shared memory) and spares loading a
    // GL driver (tens of megabytes, and slow to start). SDL_RENDER_DRIVER
    // still picks another for a window of our own; where the window system
    // offers no direct framebuffer, SDL's first choice is used. Another's
    // window gets the software renderer only: OpenGL cannot draw into a
    // window it did not make. No vsync: a frame never waits for the
    // display's refresh.
    if (foreign || !std::getenv("SDL_RENDER_DRIVER"))
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_ && !foreign) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) return std::string(SDL_GetError());
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!options.screensaver) SDL_StartTextInput();
    return std::nullopt;
}

WindowThread::~WindowThread() {
    texture_.reset();
    renderer_.reset();
    window_.reset();
    wakeup_.reset();
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowThread::loop() {
    for (;;) {
        // Asleep until an event: a frame handed over wakes it too; with
        // blinking text on the screen, the next change of phase as well.
        SDL_Event event;
        bool got = blinking_ ? SDL_WaitEventTimeout(&event, millisecondsToNextBlink()) : SDL_WaitEvent(&event);
        if (got) {
            handle(event);
            while (SDL_PollEvent(&event)) handle(event);
        } else if (!blinking_) {
            SDL_Delay(10);  // the wait failed: no spinning on it
        }
        std::uint64_t taken = 0;
        {
            std::lock_guard lock(box_.mutex);
            if (box_.stop) return;
            if (box_.frame) {
                if (!current_) current_.emplace();
                std::swap(*current_, *box_.frame);
                box_.frame.reset();
                taken = box_.submitted;
            }
        }
        if (taken) blinking_ = hasBlinkingText(*current_);
        if (current_ && (taken || (blinking_ && blinkPhase() != shownPhase_))) render(*current_);
        if (stale_) present();
        if (taken) {
            {
                std::lock_guard lock(box_.mutex);
                box_.presented = taken;
            }
            box_.drawn.notify_all();
        }
    }
}

double WindowThread::now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

int WindowThread::blinkPhase() const { return static_cast<int>(std::floor(now() / (BlinkPeriod / 2))) & 1; }

int WindowThread::millisecondsToNextBlink() const {
    double half = BlinkPeriod / 2;
    double next = (std::floor(now() / half) + 1) * half;
    return std::max(1, static_cast<int>(std::ceil((next - now()) * 1000)));
}

void WindowThread::deliver(const Key& key) {
    {
        std::lock_guard lock(box_.mutex);
        box_.keys.push_back(key);
        box_.hasInput = true;
    }
    box_.input.notify_all();
}

void WindowThread::requestClose() {
    {
        std::lock_guard lock(box_.mutex);
        box_.close = true;
        box_.hasInput = true;
    }
    box_.input.notify_all();
}

bool WindowThread::fullscreen() const {
    return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void WindowThread::toggleFullscreen() {
    bool on = !fullscreen();
    SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    stale_ = wholeWindow_ = true;
}

bool WindowThread::endsScreensaver(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN: return true;
    case SDL_MOUSEMOTION: {
        // The pointer's first report is where it stood as the window
        // opened; a move of a few pixels from there (a desk knocked) is not
        // someone back.
        constexpr int Slack = 8;
        SDL_Point at{event.motion.x, event.motion.y};
        if (!pointer_) pointer_ = at;
        return std::abs(at.x - pointer_->x) > Slack || std::abs(at.y - pointer_->y) > Slack;
    }
    default: return false;
    }
}

void WindowThread::handle(const SDL_Event& event) {
    if (endOnInput_ && endsScreensaver(event)) {
        requestClose();
        return;
    }
    // The screensaver reads no keys: in another's window they are its owner's.
    if (screensaver_ && (event.type == SDL_TEXTINPUT || event.type == SDL_KEYDOWN)) return;
    switch (event.type) {
    case SDL_QUIT:  // the close button, and Ctrl+C in the terminal (SIGINT)
        requestClose();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED)
            stale_ = wholeWindow_ = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:  // the texture's contents are gone
        texture_.reset();
        stale_ = wholeWindow_ = true;
        break;
    case SDL_TEXTINPUT:
        for (char c : cp437FromUtf8(event.text.text)) deliver(Key(1, c));
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& ks = event.key.keysym;
        if ((ks.mod & KMOD_ALT) && (ks.sym == SDLK_RETURN || ks.sym == SDLK_KP_ENTER)) {
            if (!event.key.repeat) toggleFullscreen();
            break;
        }
        if ((ks.mod & KMOD_CTRL) && ks.sym == SDLK_c) {  // Ctrl+C in the window ends the program too
            requestClose();
            break;
        }
        if (auto key = keyFromKeysym(ks)) deliver(*key);
        break;
    }
    default: break;  // wake-ups and the rest
    }
}

// Renders the screen in the blink phase of the moment; notes the rows
// that changed.
void WindowThread::render(const Screen& screen) {
    shownPhase_ = blinkPhase();
    RgbImage image = screen.render(shownPhase_ == 0);
    auto rows = changedRows(image_, image);
    if (!rows) return;
    image_ = std::move(image);
    changed_ = changed_ ? RowSpan{std::min(changed_->first, rows->first), std::max(changed_->last, rows->last)} : *rows;
    stale_ = true;
}

void WindowThread::present() {
    stale_ = false;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &outW, &outH);
    PixelRect picture = pictureRect(outW, outH, integerScale_);
    uploaded_.reset();
    bool copy = picture.w > 0 && picture.h > 0 && image_.height > 0 && upload(picture);
    // The software renderer draws straight into the window's own
    // framebuffer, which keeps what was drawn: when only rows of the
    // picture changed, only they are copied again. Other renderers'
    // back buffers are new after each present and get everything.
    bool rowsOnly = software_ && !wholeWindow_ && copy && uploaded_;
    if (rowsOnly) {
        SDL_Rect rows{picture.x, picture.y + uploaded_->first, picture.w, uploaded_->last - uploaded_->first + 1};
        SDL_RenderSetClipRect(renderer_.get(), &rows);
    } else if (!copy || picture != PixelRect{0, 0, outW, outH}) {
        // Black where the picture does not cover the window.
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
    }
    if (copy) {
        SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dest);
    }
    if (rowsOnly) SDL_RenderSetClipRect(renderer_.get(), nullptr);
    SDL_RenderPresent(renderer_.get());
    wholeWindow_ = !copy;
    tell(presents_, "presented\n");
}

// Brings the texture up to date with the picture, scaling and uploading
// only the rows that changed since the last upload; false when there is
// no texture.
bool WindowThread::upload(const PixelRect& picture) {
    if (scaler_.width() != picture.w || scaler_.height() != picture.h || scaler_.sourceWidth() != image_.width ||
        scaler_.sourceHeight() != image_.height) {
        scaler_.resize(image_.width, image_.height, picture.w, picture.h);
        texture_.reset();
    }
    if (!texture_) {
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         picture.w, picture.h));
        if (!texture_) return false;
        changed_ = RowSpan{0, image_.height - 1};
        wholeWindow_ = true;
    }
    if (!changed_) return true;
    auto rows = scaler_.update(image_.pixels, *changed_);
    changed_.reset();
    if (rows) {
        SDL_Rect band{0, rows->first, picture.w, rows->last - rows->first + 1};
        auto from = static_cast<std::size_t>(rows->first) * static_cast<std::size_t>(picture.w);
        SDL_UpdateTexture(texture_.get(), &band, scaler_.pixels().data() + from, picture.w * 4);
        uploaded_ = rows;
    }
    return true;
}

}  // namespace sv::window
