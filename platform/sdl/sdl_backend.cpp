// The window backend: the picture in a resizable window, keys from the
// keyboard, the clock of the real world, and the audio device.
//
// The window lives on a thread of its own, which collects the window
// system's events and draws the frames. The program's thread only copies the
// screen into a mailbox now and then, so scaling and presenting, however slow
// the graphics driver, never eat into the pacing clock.
#include "platform/sdl/sdl_backend.h"

#include "platform/cp437.h"
#include "platform/sdl/picture_layout.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace sv {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FrameInterval = 1.0 / 60;
constexpr double BlinkPeriod = 1 / 1.9;

double secondsSinceMidnight() {
    auto wall = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&t, &local);
    double fraction = std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(t)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

// Where to report that the program waits for a key: a descriptor named by
// STARVELLO_READY_FD. Tests and benchmarks use it to know when the window
// shows the screen and is ready for a key or a screenshot.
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

// What the two threads share, under one mutex.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable input;  // keys or close arrived (the program waits on it)
    std::condition_variable drawn;  // a frame was presented
    std::deque<Key> keys;
    bool close = false;
    std::optional<Screen> frame;  // the latest screen, not yet taken
    std::uint64_t submitted = 0;  // frames handed over
    std::uint64_t presented = 0;  // of those, the last one on the screen
    bool stop = false;
    std::atomic<bool> hasInput{false};
};

// The window's thread: owns the window, the renderer and the event loop.
class Video {
public:
    Video(Mailbox& box, Clock::time_point start) : box_(box), start_(start) {}

    // Opens the window; an error message when there is no display.
    std::optional<std::string> open(bool fullscreen) {
        // The software renderer's window surface comes straight from the
        // window system, not through a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        bool started = false;
        {
            window::QuietStderr quiet;
            started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        }
        if (!started) return std::string(SDL_GetError());
        initialised_ = true;
        if (drawsNowhere(SDL_GetCurrentVideoDriver())) return std::string("no display");
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_.reset(SDL_CreateWindow("STARVELLO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, flags));
        if (!window_) return std::string(SDL_GetError());
        SDL_SetWindowMinimumSize(window_.get(), 320, 240);
        // The picture is small: SDL's software renderer drawing straight into
        // the window (X11 shared memory) scales it in a couple of
        // milliseconds on the window's own thread, and spares loading a GL
        // driver (tens of megabytes, and slow to start). SDL_RENDER_DRIVER
        // still picks another; where the window system offers no direct
        // framebuffer, SDL's first choice is used. No vsync: a frame never
        // waits for the display's refresh.
        if (!std::getenv("SDL_RENDER_DRIVER"))
            renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
        if (!renderer_) return std::string(SDL_GetError());
        targets_ = SDL_RenderTargetSupported(renderer_.get()) == SDL_TRUE;
        SDL_StartTextInput();
        if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
        return std::nullopt;
    }

    ~Video() {
        source_.reset();
        scaled_.reset();
        renderer_.reset();
        window_.reset();
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    void loop() {
        for (;;) {
            SDL_Event event;
            int ms = std::clamp(static_cast<int>(std::ceil((nextFrame_ - now()) * 1000)), 1, 10);
            if (SDL_WaitEventTimeout(&event, ms)) {
                handle(event);
                while (SDL_PollEvent(&event)) handle(event);
            }
            std::uint64_t sequence = 0;
            {
                std::lock_guard lock(box_.mutex);
                if (box_.stop) return;
                if (box_.frame) {
                    if (!current_) current_.emplace();
                    std::swap(*current_, *box_.frame);
                    box_.frame.reset();
                    sequence = box_.submitted;
                }
            }
            if (sequence) pendingSequence_ = sequence;
            if (current_ && now() >= nextFrame_) {
                draw(*current_);
                if (pendingSequence_) {
                    {
                        std::lock_guard lock(box_.mutex);
                        box_.presented = pendingSequence_;
                    }
                    box_.drawn.notify_all();
                    pendingSequence_ = 0;
                }
            }
        }
    }

private:
    double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    void deliver(const Key& key) {
        {
            std::lock_guard lock(box_.mutex);
            box_.keys.push_back(key);
            box_.hasInput = true;
        }
        box_.input.notify_all();
    }

    void requestClose() {
        {
            std::lock_guard lock(box_.mutex);
            box_.close = true;
            box_.hasInput = true;
        }
        box_.input.notify_all();
    }

    bool fullscreen() const { return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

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

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:  // the close button, and Ctrl+C in the terminal (SIGINT)
            requestClose();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESTORED)
                redraw();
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
            if (auto key = window::keyFromKeysym(ks)) deliver(*key);
            break;
        }
        default: break;  // wake-ups and the rest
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
            source_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                            image.width, image.height));
            if (!source_) return;
            SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
            sourceW_ = image.width;
            sourceH_ = image.height;
        }
        SDL_UpdateTexture(source_.get(), nullptr, image.pixels.data(), image.width * 4);

        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_.get(), &outW, &outH);
        window::PixelRect picture = window::pictureRect(outW, outH);
        SDL_Texture* shown = picture.w > 0 ? enlarged(image.width, image.height, picture) : nullptr;
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
        if (picture.w > 0 && picture.h > 0) {
            SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
            SDL_RenderCopy(renderer_.get(), shown ? shown : source_.get(), nullptr, &dest);
        }
        SDL_RenderPresent(renderer_.get());
    }

    // The source enlarged by whole numbers (nearest neighbour), ready for the
    // smoothed last step to the picture's size; nullptr when nearest neighbour
    // alone does (or the renderer has no render targets).
    SDL_Texture* enlarged(int w, int h, const window::PixelRect& picture) {
        if (!targets_ || !window::needsSmoothing(w, h, picture)) return nullptr;
        window::Prescale k = window::prescale(w, h, picture);
        int sw = w * k.x, sh = h * k.y;
        if (!scaled_ || scaledW_ != sw || scaledH_ != sh) {
            scaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, sw, sh));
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

    Mailbox& box_;
    Clock::time_point start_;
    bool initialised_ = false;
    WindowPtr window_;
    RendererPtr renderer_;
    bool targets_ = false;
    TexturePtr source_;
    int sourceW_ = 0, sourceH_ = 0;
    TexturePtr scaled_;
    int scaledW_ = 0, scaledH_ = 0;
    std::optional<Screen> current_;
    std::uint64_t pendingSequence_ = 0;
    std::vector<std::uint32_t> lastPixels_;
    int lastWidth_ = 0;
    double nextFrame_ = 0;
};

class SdlBackend final : public Backend {
public:
    SdlBackend() : start_(Clock::now()), startOfDay_(secondsSinceMidnight()), ready_(readyDescriptor()) {}

    // Starts the window's thread and waits for the window; false (with the
    // reason) when there is none.
    bool open(const WindowOptions& options, std::string& error) {
        wakeEvent_ = SDL_RegisterEvents(1);
        std::promise<std::optional<std::string>> opened;
        auto result = opened.get_future();
        thread_ = std::thread([this, opened = std::move(opened), fullscreen = options.fullscreen]() mutable {
            Video video(box_, start_);
            auto problem = video.open(fullscreen);
            bool ok = !problem;
            opened.set_value(std::move(problem));
            if (ok) video.loop();
        });
        if (auto problem = result.get()) {
            error = *problem;
            stopVideo();
            return false;
        }
        audio_.emplace(options.mute);
        return true;
    }

    ~SdlBackend() override {
        audio_.reset();
        stopVideo();
        SDL_Quit();
    }

    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    double now() override { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    // A sleep that wakes a few milliseconds late is made up by the next ones.
    double catchUp() const override { return 0.005; }

    double startOfDay() override { return startOfDay_; }

    // Wakes up to half a millisecond before `t`, never after it if the
    // scheduler allows. The machine sleeps only while its due time is more
    // than a millisecond ahead and charges every cost from that due time, so
    // waking a little early costs nothing; waking late, even by microseconds,
    // puts the due time in the past, where the machine drops it and the show
    // loses that time for good (about 2 % of every delay loop when sleeping
    // to the exact due time).
    void sleepUntil(double t) override {
        constexpr double Early = 0.0005;
        double wake = t - Early;
        if (wake - now() <= 0) return;
        std::this_thread::sleep_until(start_ +
                                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wake)));
    }

    void pump(Machine& machine) override {
        if (!box_.hasInput.load(std::memory_order_acquire)) return;
        std::deque<Key> keys;
        bool close = false;
        {
            std::lock_guard lock(box_.mutex);
            keys.swap(box_.keys);
            close = box_.close;
            box_.close = false;
            box_.hasInput = false;
        }
        for (const Key& key : keys) machine.pushKey(key);
        if (close) machine.requestClose();
    }

    void present(const Screen& screen) override {
        double t = now();
        if (t < nextFrame_) return;
        nextFrame_ = t + FrameInterval;
        submit(screen);
    }

    void feedAudio(Sound& sound) override {
        if (audio_) audio_->feed(sound, now());
    }

    void keyRequested(Machine& machine, bool waiting) override {
        if (!waiting || announced_) return;
        announced_ = true;
        // Whenever the program waits, the window shows its screen as it is.
        std::uint64_t sequence = submit(machine.screen());
        if (!ready_) return;
        // Whoever listens is told once the window shows it (the wait is
        // short: a frame; the sound is fed again right after).
        {
            std::unique_lock lock(box_.mutex);
            box_.drawn.wait_for(lock, std::chrono::milliseconds(200), [&] { return box_.presented >= sequence; });
        }
        static constexpr char Line[] = "waiting\n";
        [[maybe_unused]] auto written = ::write(*ready_, Line, sizeof Line - 1);
    }

    void keyRead(Machine&, const Key&) override { announced_ = false; }

    void idle(Machine&) override {
        // Until a key comes, or the next frame or sound is due.
        std::unique_lock lock(box_.mutex);
        box_.input.wait_for(lock, std::chrono::milliseconds(10), [&] { return !box_.keys.empty() || box_.close; });
    }

private:
    std::uint64_t submit(const Screen& screen) {
        std::uint64_t sequence = 0;
        {
            std::lock_guard lock(box_.mutex);
            if (box_.frame)
                *box_.frame = screen;
            else
                box_.frame.emplace(screen);
            sequence = ++box_.submitted;
        }
        wake();
        return sequence;
    }

    void wake() {
        SDL_Event event{};
        event.type = wakeEvent_;
        SDL_PushEvent(&event);
    }

    void stopVideo() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(box_.mutex);
            box_.stop = true;
        }
        wake();
        thread_.join();
    }

    Clock::time_point start_;
    double startOfDay_;
    std::optional<int> ready_;
    Mailbox box_;
    Uint32 wakeEvent_ = 0;
    std::thread thread_;
    std::optional<window::AudioOut> audio_;
    double nextFrame_ = 0;
    bool announced_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error) {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->open(options, error)) return nullptr;
    return backend;
}

}  // namespace sv
