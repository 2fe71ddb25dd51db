// The window backend: the picture in a resizable window, keys from the
// keyboard, the clock of the real world, and the audio device.
#include "platform/sdl/sdl_backend.h"

#include "platform/sdl/picture_layout.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/text_keys.h"

#include <SDL.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>

namespace sv {

namespace {

constexpr double FrameInterval = 1.0 / 60;
constexpr double BlinkPeriod = 1 / 1.9;
constexpr double PumpInterval = 0.001;

double secondsSinceMidnight() {
    auto wall = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&t, &local);
    double fraction =
        std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(t)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

// Where to report that the program waits for a key: a descriptor named by
// STARVELLO_READY_FD. Tests and benchmarks use it to know when the window
// is ready for a key or a screenshot.
std::optional<int> readyDescriptor() {
    const char* text = std::getenv("STARVELLO_READY_FD");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1024) return std::nullopt;
    return static_cast<int>(fd);
}

// SDL's stand-in video drivers draw nowhere: with one of them chosen on its
// own there is no display to show the program on.
bool drawsNowhere(const char* driver) {
    if (!driver) return true;
    std::string_view d = driver;
    if (d != "offscreen" && d != "dummy" && d != "evdev") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return !(asked && d == asked);
}

// SDL itself: initialised first, shut down last.
struct SdlSession {
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession() { SDL_Quit(); }
};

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

class SdlBackend final : public Backend {
public:
    SdlBackend(std::unique_ptr<SdlSession> session, WindowPtr window, RendererPtr renderer, bool mute)
        : session_(std::move(session)), window_(std::move(window)), renderer_(std::move(renderer)),
          audio_(mute), ready_(readyDescriptor()), start_(std::chrono::steady_clock::now()),
          startOfDay_(secondsSinceMidnight()) {
        targets_ = SDL_RenderTargetSupported(renderer_.get()) == SDL_TRUE;
        SDL_StartTextInput();
        if (fullscreen()) SDL_ShowCursor(SDL_DISABLE);
    }

    double now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    double startOfDay() override { return startOfDay_; }

    // Sleeps for the bulk and spins the last fraction of a millisecond: the
    // scheduler's sleeps overshoot by up to about 0.1 ms, and the pacing
    // clock is charged in steps of 90 microseconds.
    void sleepUntil(double t) override {
        constexpr double Spin = 0.0003;
        double left = t - now();
        if (left > Spin) {
            auto wake = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(t - Spin));
            std::this_thread::sleep_until(wake);
        }
        while (now() < t) std::this_thread::yield();
    }

    void pump(Machine& machine) override {
        double t = now();
        if (t - lastPump_ < PumpInterval) return;
        lastPump_ = t;
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(machine, event);
    }

    void present(const Screen& screen) override {
        if (now() < nextFrame_) return;
        draw(screen);
    }

    void feedAudio(Sound& sound) override { audio_.feed(sound, now()); }

    void keyRequested(Machine& machine, bool waiting) override {
        if (!waiting) return;
        // The picture is brought up to date whenever the program waits.
        if (!announced_) draw(machine.screen());
        if (!announced_ && ready_) {
            static constexpr char Line[] = "waiting\n";
            [[maybe_unused]] auto written = ::write(*ready_, Line, sizeof Line - 1);
        }
        announced_ = true;
    }

    void keyRead(Machine&, const Key&) override { announced_ = false; }

    void idle(Machine& machine) override {
        if (machine.keysBuffered() > 0) return;
        // Wake in time for the next frame, so the blinking keeps its beat.
        double untilFrame = nextFrame_ - now();
        int ms = std::clamp(static_cast<int>(std::ceil(untilFrame * 1000)), 1, 10);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, ms)) {
            handle(machine, event);
            lastPump_ = -1;  // take whatever came with it at once
        }
    }

private:
    bool fullscreen() const {
        return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }

    void toggleFullscreen() {
        bool on = !fullscreen();
        SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
        redraw();
    }

    void redraw() {
        lastPixels_.clear();
        nextFrame_ = 0;
    }

    void handle(Machine& machine, const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:  // the close button, and Ctrl+C in the terminal (SIGINT)
            machine.requestClose();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED)
                redraw();
            break;
        case SDL_TEXTINPUT:
            for (const Key& key : window::keysFromText(event.text.text)) machine.pushKey(key);
            break;
        case SDL_KEYDOWN: {
            const SDL_Keysym& ks = event.key.keysym;
            bool alt = (ks.mod & KMOD_ALT) != 0;
            bool ctrl = (ks.mod & KMOD_CTRL) != 0;
            if (alt && (ks.sym == SDLK_RETURN || ks.sym == SDLK_KP_ENTER)) {
                if (!event.key.repeat) toggleFullscreen();
                break;
            }
            if (ctrl && ks.sym == SDLK_c) {  // Ctrl+C in the window ends the program too
                machine.requestClose();
                break;
            }
            if (auto key = window::keyFromKeysym(ks)) machine.pushKey(*key);
            break;
        }
        default: break;
        }
    }

    void draw(const Screen& screen) {
        double t = now();
        nextFrame_ = t + FrameInterval;
        bool blinkOn = std::fmod(t, BlinkPeriod) < BlinkPeriod / 2;
        RgbImage image = screen.render(blinkOn);
        if (image.width == lastWidth_ && image.pixels == lastPixels_) return;  // nothing changed
        lastWidth_ = image.width;
        lastPixels_ = image.pixels;

        if (!source_ || sourceW_ != image.width || sourceH_ != image.height) {
            source_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                            SDL_TEXTUREACCESS_STREAMING, image.width, image.height));
            if (!source_) return;
            SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
            sourceW_ = image.width;
            sourceH_ = image.height;
        }
        SDL_UpdateTexture(source_.get(), nullptr, image.pixels.data(), image.width * 4);

        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_.get(), &outW, &outH);
        window::PixelRect picture = window::pictureRect(outW, outH);
        SDL_SetRenderTarget(renderer_.get(), nullptr);
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
        if (picture.w > 0 && picture.h > 0) {
            SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
            SDL_Texture* shown = enlarged(image.width, image.height, picture);
            SDL_RenderCopy(renderer_.get(), shown ? shown : source_.get(), nullptr, &dest);
        }
        SDL_RenderPresent(renderer_.get());
    }

    // The source enlarged by whole numbers (nearest neighbour), ready for the
    // smoothed last step to the picture's size; nullptr when the renderer has
    // no render targets (the picture is then scaled by nearest neighbour alone).
    SDL_Texture* enlarged(int w, int h, const window::PixelRect& picture) {
        if (!targets_) return nullptr;
        window::Prescale k = window::prescale(w, h, picture);
        int sw = w * k.x, sh = h * k.y;
        if (!scaled_ || scaledW_ != sw || scaledH_ != sh) {
            scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                            sw, sh));
            if (!scaled_) {
                targets_ = false;
                return nullptr;
            }
            SDL_SetTextureScaleMode(scaled_.get(), SDL_ScaleModeLinear);
            scaledW_ = sw;
            scaledH_ = sh;
        }
        if (SDL_SetRenderTarget(renderer_.get(), scaled_.get()) != 0) {
            targets_ = false;
            return nullptr;
        }
        SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, nullptr);
        SDL_SetRenderTarget(renderer_.get(), nullptr);
        return scaled_.get();
    }

    // Declared in the order of creation: destroyed in reverse, SDL last.
    std::unique_ptr<SdlSession> session_;
    WindowPtr window_;
    RendererPtr renderer_;
    window::AudioOut audio_;
    std::optional<int> ready_;
    std::chrono::steady_clock::time_point start_;
    double startOfDay_;
    bool targets_ = false;
    TexturePtr source_;
    int sourceW_ = 0, sourceH_ = 0;
    TexturePtr scaled_;
    int scaledW_ = 0, scaledH_ = 0;
    std::vector<std::uint32_t> lastPixels_;
    int lastWidth_ = 0;
    double nextFrame_ = 0;
    double lastPump_ = -1;
    bool announced_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error) {
    bool started = false;
    {
        window::QuietStderr quiet;
        started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }
    if (!started) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    auto session = std::make_unique<SdlSession>();
    if (drawsNowhere(SDL_GetCurrentVideoDriver())) {
        error = "no display";
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    WindowPtr window(SDL_CreateWindow("STARVELLO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, flags));
    if (!window) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window.get(), 320, 240);
    // No vsync: presenting must never hold up the program's pacing.
    RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlBackend>(std::move(session), std::move(window), std::move(renderer), options.mute);
}

}  // namespace sv
