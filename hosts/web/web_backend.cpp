// The browser backend: the browser's clock, waits that hand the browser its
// turn, keys from the page's queue, the screen on the canvas.
//
// The program keeps its shape (one thread of steps that blocks in delay
// loops and waits for keys): Asyncify unwinds it at each wait and resumes it
// when the browser calls back, so the page stays responsive and the pacing
// is the program's own clock, as in the window.
#include "hosts/web/web_backend.h"

#include "hosts/web/dom_keys.h"
#include "hosts/web/screen_text.h"
#include "hosts/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The local time of day, for the program's timer.
EM_JS(double, sv_web_seconds_since_midnight, (), {
    var d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});

// Yields to the browser for about `ms` milliseconds; a key press ends the
// wait early.
EM_ASYNC_JS(void, sv_web_sleep, (double ms), { await Module['starvello'].sleep(ms); });

// The next key value the page has queued, as UTF-8 into `buffer`: its length,
// or -1 when none waits.
EM_JS(int, sv_web_next_key, (char* buffer, int size), {
    var keys = Module['starvello'].keys;
    if (!keys.length) return -1;
    return stringToUTF8(keys.shift(), buffer, size);
});

// Puts rows [top, top + rows) of a width x height picture (a canvas word a
// pixel) on the canvas; the rest of it is there already.
EM_JS(void, sv_web_show, (const std::uint32_t* words, int width, int height, int top, int rows), {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, words + top * width * 4, width * rows * 4);
    Module['starvello'].show(bytes, width, height, top);
});

EM_JS(bool, sv_web_slept_hidden, (), { return Module['starvello'].sleptHidden; });

EM_JS(void, sv_web_waiting, (), { Module['starvello'].waiting(); });

EM_JS(void, sv_web_set_unsaved, (int unsaved), { Module['starvello'].unsaved = !!unsaved; });

// Whether the program waits where any key will do: the page then takes a tap
// on its screen for a key.
EM_JS(void, sv_web_any_key, (bool wanted), { Module['starvello'].anyKey = !!wanted; });

// The screen's rows as text (ScreenText, one a line) for the page's live region.
EM_JS(void, sv_web_screen_text, (const char* rows),
      { window.dispatchEvent(new CustomEvent('starvello-screen-text', {detail : UTF8ToString(rows).split('\n')})); });

EM_JS(void, sv_web_ended, (const char* program, const char* failure),
      { Module['starvello'].end(UTF8ToString(program), UTF8ToString(failure)); });

}  // namespace

namespace sv::web {

namespace {

// 0xRRGGBB as the canvas's bytes R, G, B, 255: one word, wasm being little-endian.
constexpr std::uint32_t canvasWord(std::uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

// What the canvas shows, a canvas word a pixel.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;
};

// Puts `image` on the canvas unless the canvas shows it already.
void putOnCanvas(const RgbImage& image, Canvas& canvas) {
    std::vector<std::uint32_t> words(image.pixels.size());
    std::transform(image.pixels.begin(), image.pixels.end(), words.begin(), canvasWord);
    if (image.width == canvas.width && image.height == canvas.height && words == canvas.words) return;
    canvas = {image.width, image.height, std::move(words)};
    sv_web_show(canvas.words.data(), canvas.width, canvas.height, 0, canvas.height);
}

// Whether row `y` of two graphics screens' pixels is the same, compared eight
// pixels at a time.
bool sameRow(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int y) {
    static_assert(Screen::Width % 8 == 0);
    const std::size_t from = static_cast<std::size_t>(y) * Screen::Width;
    for (std::size_t i = from; i < from + Screen::Width; i += 8) {
        std::uint64_t x, z;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&z, b.data() + i, 8);
        if (x != z) return false;
    }
    return true;
}

class WebBackend final : public Backend {
public:
    explicit WebBackend(std::function<bool()> unsaved)
        : start_(emscripten_get_now()), startOfDay_(sv_web_seconds_since_midnight()), unsaved_(std::move(unsaved)) {}

    double now() override {
        read_ = (emscripten_get_now() - start_) / 1000;
        return read_;
    }
    double startOfDay() override { return startOfDay_; }
    // What the waits below sleep past the due time, and what the browser's
    // timers add now and then (a frame being painted, a busy page), is made
    // up by the next operations. A hidden page's timers wake once a second
    // or less: what a sleep overslept then is made up in full (up to a
    // limit), so a show keeps to its clock in a background tab and catches
    // up at once when the tab comes back.
    double catchUp() const override { return catchUp_; }

    // Until `t`, or until the next frame when that comes later: nothing the
    // page shows changes before it, and the machine catches up what lies
    // between at once (it charges from its due time), so the program wakes
    // about once a frame rather than once an operation. A key press ends the
    // sleep early. The browser's timers count whole milliseconds: a sleep is
    // at least one (a shorter one would only yield and come straight back).
    void sleepUntil(double t) override {
        double ms = (std::max(t, nextFrame_) - now()) * 1000;
        if (ms <= 0) return;
        sv_web_sleep(std::max(1.0, std::ceil(ms)));
        catchUp_ = sv_web_slept_hidden() ? HiddenCatchUp : CatchUp;
    }

    void pump(Machine& machine) override {
        char buffer[64];
        for (int n; (n = sv_web_next_key(buffer, sizeof buffer)) >= 0;) {
            if (auto key = keyFromDom(std::string_view(buffer, static_cast<std::size_t>(n)))) machine.pushKey(*key);
        }
    }

    // The machine reads the clock at each service, just before it presents
    // and feeds the sound: that reading serves both (the clock is a call out
    // of the program, and a show services thousands of times a second).
    void present(const Screen& screen) override {
        double t = read_;
        if (t < nextFrame_) return;
        nextFrame_ = t + FrameInterval;
        show(screen, blinkVisibleAt(t));
    }

    // Every service would look at the audio context's clock (a call into the
    // page), and each feed is a buffer and a node of the page's own: the
    // queue is deep enough (83 ms) to be fed every 21 ms, about every other
    // frame.
    void feedAudio(Sound& sound) override {
        constexpr double FeedInterval = static_cast<double>(AudioOut::Latency) / Sound::SampleRate / 4;
        double t = read_;
        if (t < nextFeed_) return;
        nextFeed_ = t + FeedInterval;
        audio_.feed(sound, t);
    }

    void keyRequested(Machine& machine, bool waiting) override {
        tellUnsaved(waiting);
        if (!waiting || announced_) return;
        announced_ = true;
        // Whenever the program waits, the page shows its screen as it is.
        show(machine.screen(), blinkVisibleAt(now()));
        sv_web_any_key(machine.anyKeyWanted());
        sv_web_waiting();
    }

    void keyRead(Machine&, const Key&) override {
        if (announced_) sv_web_any_key(false);
        announced_ = false;
    }

    // Until a key comes (a key press ends the wait at once) or the next thing
    // is due: while anything sounds, the next feed of the audio queue; the
    // next change of blinking text. Nothing else on the screen changes
    // before a key, so when all is quiet the wait is long.
    void idle(Machine& machine) override {
        constexpr double Tail = 0.05;  // the queue's start-up and a little
        constexpr double Feed = static_cast<double>(AudioOut::Latency) / Sound::SampleRate / 4;
        double t = now();
        show(machine.screen(), blinkVisibleAt(t));  // blinking text's change, without waiting for a frame
        bool quiet = !machine.playEventOn() && machine.sound().silentFrom() + Tail < t;
        double until = t + (quiet ? 1.0 : Feed);
        if (blinks(machine.screen())) {
            constexpr double Half = BlinkPeriod / 2;
            until = std::min(until, (std::floor(t / Half) + 1) * Half);
        }
        sv_web_sleep(std::max(1.0, std::ceil((until - t) * 1000)));
        catchUp_ = CatchUp;  // the time spent waiting for a key is nothing to make up
    }

private:
    static constexpr double CatchUp = 0.030;
    // At most a minute of show is caught up at once: the program runs it
    // without yielding to the page.
    static constexpr double HiddenCatchUp = 60;

    static bool blinks(const Screen& screen) {
        if (screen.isGraphics()) return false;
        for (int row = 1; row <= Screen::Rows; ++row)
            for (int col = 1; col <= screen.columns(); ++col)
                if (screen.cell(row, col).fg >= 16) return true;
        return false;
    }

    // At each wait for a key, and a few times a second while the program
    // polls (the skyline editor draws between polls).
    void tellUnsaved(bool waiting) {
        const double t = now();
        if (!unsaved_ || (!waiting && t < nextUnsavedCheck_)) return;
        nextUnsavedCheck_ = t + 0.25;
        const bool unsaved = unsaved_();
        if (unsaved != toldUnsaved_) sv_web_set_unsaved(unsaved ? 1 : 0);
        toldUnsaved_ = unsaved;
    }

    // Puts the screen on the canvas when it looks different from what is
    // there, and its text in the page's live region when that has changed.
    void show(const Screen& screen, bool blinkOn) {
        bool same = false;
        if (shownScreen_ && screen.isGraphics() && shownScreen_->isGraphics() &&
            screen.palette() == shownScreen_->palette() && screen.background() == shownScreen_->background()) {
            same = updateGraphics(screen);
        } else {
            same = shownScreen_ && samePicture(*shownScreen_, screen);
            if (!same || blinkOn != shownBlink_) putOnCanvas(screen.render(blinkOn), canvas_);
            shownBlink_ = blinkOn;
        }
        if (same && screen.description() == shownScreen_->description()) return;
        if (shownScreen_)
            *shownScreen_ = screen;
        else
            shownScreen_.emplace(screen);
        ScreenText text = screenText(screen);
        if (text == shownText_) return;
        shownText_ = std::move(text);
        std::string joined;
        for (const std::string& row : shownText_) joined += row + '\n';
        joined.pop_back();
        sv_web_screen_text(joined.c_str());
    }

    // A graphics screen after one in the same colours: only the rows that
    // changed since are converted and put on the canvas (a firework changes
    // a few). Whether none did.
    bool updateGraphics(const Screen& screen) {
        const auto before = shownScreen_->pixels(), after = screen.pixels();
        int top = 0, bottom = Screen::Height;
        while (top < bottom && sameRow(before, after, top)) ++top;
        if (top == bottom) return true;
        while (sameRow(before, after, bottom - 1)) --bottom;
        std::array<std::uint32_t, 4> words{};
        for (int c = 0; c < 4; ++c)
            words[static_cast<std::size_t>(c)] = canvasWord(graphicsRgb(screen.palette(), screen.background(), c));
        const auto from = static_cast<std::size_t>(top) * Screen::Width;
        const auto to = static_cast<std::size_t>(bottom) * Screen::Width;
        for (std::size_t i = from; i < to; ++i) canvas_.words[i] = words[after[i] & 3];
        sv_web_show(canvas_.words.data(), canvas_.width, canvas_.height, top, bottom - top);
        return false;
    }

    double start_;
    double startOfDay_;
    double read_ = 0;  // the clock's last reading
    double nextFrame_ = 0;
    double nextFeed_ = 0;
    double catchUp_ = CatchUp;
    bool announced_ = false;
    std::function<bool()> unsaved_;
    double nextUnsavedCheck_ = 0;
    bool toldUnsaved_ = false;
    AudioOut audio_;
    std::optional<Screen> shownScreen_;  // what the canvas shows, as the screen was
    bool shownBlink_ = false;
    Canvas canvas_;
    ScreenText shownText_;
};

}  // namespace

std::unique_ptr<Backend> makeBackend(std::function<bool()> unsaved) {
    return std::make_unique<WebBackend>(std::move(unsaved));
}

void programEnded(const Screen& screen, const std::string& program) {
    Canvas canvas;
    putOnCanvas(screen.render(true), canvas);  // blank after the boss key
    sv_web_ended(program.c_str(), "");
}

void programFailed(const std::string& message) { sv_web_ended("", message.c_str()); }

}  // namespace sv::web
