// The window backend: the picture in a resizable window, keys from the
// keyboard, the clock of the real world, and the audio device.
//
// Two threads. Every SDL video and event call — creating the window,
// collecting the window system's events, drawing — runs on the window's
// thread (window_thread.*), so however slow the graphics driver, its work
// never eats into the pacing clock. The program's thread, here, only copies
// the screen into the mailbox (mailbox.h), at most once a frame interval and
// only when it changed; takes the keys the window's thread left there; wakes
// that thread with SDL_PushEvent, which SDL allows from any thread; and
// feeds the audio device (sdl_audio.*). The descriptors tests listen on are
// in test_hooks.h.
//
// X11 and Wayland let any one thread own the window. macOS does not: there
// windows and events belong to the process's first thread, and a port would
// turn this round, the window on the main thread and the program on a
// thread of its own.
#include "hosts/sdl/sdl_backend.h"

#include "hosts/sdl/mailbox.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/test_hooks.h"
#include "hosts/sdl/window_thread.h"

#include <SDL.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace sv {

namespace {

double secondsSinceMidnight() {
    auto wall = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&t, &local);
    double fraction = std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(t)).count();
    return timeOfDay(local.tm_hour, local.tm_min, local.tm_sec + fraction);
}

class SdlBackend final : public Backend {
public:
    SdlBackend()
        : start_(window::Clock::now()),
          startOfDay_(secondsSinceMidnight()),
          ready_(window::descriptorFrom("STARVELLO_READY_FD")) {}

    // Starts the window's thread and waits for the window; false (with the
    // reason) when there is none.
    bool open(const WindowOptions& options, std::string& error) {
        frameSleeps_ = options.screensaver && options.mute;
        wakeEvent_ = SDL_RegisterEvents(1);
        // SDL turns SIGINT and SIGTERM into a quit event the next time the
        // window's thread collects events, and that thread sleeps until an
        // event comes: the signals go to it alone, where they cut the sleep
        // short. This thread (and the audio thread it starts) blocks them
        // until the backend closes.
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGTERM);
        signalsBlocked_ = pthread_sigmask(SIG_BLOCK, &ending, &savedSignals_) == 0;
        std::promise<std::optional<std::string>> opened;
        auto result = opened.get_future();
        thread_ = std::thread([this, ending, opened = std::move(opened), options]() mutable {
            pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
            window::WindowThread video(box_, start_);
            auto problem = video.open(options);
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
        // As they were: the external program run after us inherits the mask.
        if (signalsBlocked_) pthread_sigmask(SIG_SETMASK, &savedSignals_, nullptr);
    }

    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    double now() override { return std::chrono::duration<double>(window::Clock::now() - start_).count(); }
    // A sleep that wakes a few milliseconds late is made up by the next
    // ones; so is the rest of a frame slept through (see sleepUntil).
    double catchUp() const override { return frameSleeps_ ? 0.030 : 0.005; }

    double startOfDay() override { return startOfDay_; }

    // Wakes up to half a millisecond before `t`, never after it if the
    // scheduler allows. The machine sleeps only while its due time is more
    // than a millisecond ahead and charges every cost from that due time, so
    // waking a little early costs nothing; waking late, even by microseconds,
    // puts the due time in the past, where the machine drops it and the show
    // loses that time for good (about 2 % of every delay loop when sleeping
    // to the exact due time).
    //
    // The silent screensaver has no keys to read and no audio device to
    // feed: it sleeps on to the next frame when that comes later, since
    // nothing it shows changes before, and the machine catches up what lies
    // between at once (it charges from its due time). It wakes about once a
    // frame rather than once an operation, for a fraction of the CPU.
    void sleepUntil(double t) override {
        if (frameSleeps_) t = std::max(t, nextFrame_);
        constexpr double Early = 0.0005;
        double wake = t - Early;
        if (wake - now() <= 0) return;
        std::this_thread::sleep_until(
            start_ + std::chrono::duration_cast<window::Clock::duration>(std::chrono::duration<double>(wake)));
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

    // At most once a frame interval, and only when the screen looks
    // different from the last one handed over.
    void present(const Screen& screen) override {
        double t = now();
        if (t < nextFrame_) return;
        nextFrame_ = t + FrameInterval;
        handOver(screen);
    }

    void feedAudio(Sound& sound) override {
        double t = now();
        if (sound.beeps() != beeps_) {
            beeps_ = sound.beeps();
            beepAt_ = t;
        }
        if (audio_) audio_->feed(sound, t);
    }

    void keyRequested(Machine& machine, bool waiting) override {
        // A poll between waits: the next wait is announced afresh, though
        // no key was read (the screensaver's pauses read none).
        if (!waiting) announced_ = false;
        if (!waiting || announced_) return;
        announced_ = true;
        // Whenever the program waits, the window shows its screen as it is.
        std::uint64_t sequence = handOver(machine.screen());
        if (!ready_) return;
        // Whoever listens is told once the window shows it (the wait is
        // short: a frame; the sound is fed again right after).
        {
            std::unique_lock lock(box_.mutex);
            box_.drawn.wait_for(lock, std::chrono::milliseconds(200), [&] { return box_.presented >= sequence; });
        }
        window::tell(ready_, "waiting\n");
    }

    void keyRead(Machine&, const Key&) override { announced_ = false; }

    void idle(Machine& machine) override {
        // Until a key comes, or sound is due: the audio device wants feeding
        // every few milliseconds while anything sounds (or the music's play
        // event may queue more). When all is quiet nothing on the screen or
        // in the speaker can change before a key, so the wait is long.
        constexpr double Tail = 0.05;  // the device's delay and a little
        double t = now();
        bool quiet =
            !machine.playEventOn() && machine.sound().queueEnd() + Tail < t && beepAt_ + Sound::BeepLength + Tail < t;
        std::unique_lock lock(box_.mutex);
        box_.input.wait_for(lock, std::chrono::milliseconds(quiet ? 250 : 10),
                            [&] { return !box_.keys.empty() || box_.close; });
    }

private:
    // Hands the screen to the window unless it looks the same as the last
    // one; the number of the frame that shows it.
    std::uint64_t handOver(const Screen& screen) {
        if (handedOver_ && samePicture(*handedOver_, screen)) return sequence_;
        if (handedOver_)
            *handedOver_ = screen;
        else
            handedOver_.emplace(screen);
        {
            std::lock_guard lock(box_.mutex);
            if (box_.frame)
                *box_.frame = screen;
            else
                box_.frame.emplace(screen);
            sequence_ = ++box_.submitted;
        }
        wake();
        return sequence_;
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

    window::Clock::time_point start_;
    double startOfDay_;
    std::optional<int> ready_;
    window::Mailbox box_;
    Uint32 wakeEvent_ = 0;
    sigset_t savedSignals_{};
    bool signalsBlocked_ = false;
    std::thread thread_;
    std::optional<window::AudioOut> audio_;
    double nextFrame_ = 0;
    bool frameSleeps_ = false;          // to the next frame (the silent screensaver)
    std::optional<Screen> handedOver_;  // the last screen handed to the window
    std::uint64_t sequence_ = 0;        // its number
    int beeps_ = 0;                     // beeps heard of so far
    double beepAt_ = -1;                // when the last one started
    bool announced_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error) {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->open(options, error)) return nullptr;
    return backend;
}

}  // namespace sv
