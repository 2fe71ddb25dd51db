#include "machine/machine.h"

#include "machine/memory_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sv {

Machine::Machine(Backend& backend, Files& files)
    : backend_(backend),
      files_(files),
      errorLog_([](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }) {}

void Machine::logError(std::string_view reason) {
    if (errorLog_) errorLog_("starvello: " + std::string(reason) + "\n");
}

std::string Machine::traceTime() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f ", now());
    return buf;
}

void Machine::trace(const std::string& line) {
    if (trace_) trace_(traceTime() + line + '\n');
}

namespace {

// Raises an event handler's flag while it runs, so service() does not enter it
// again from inside, and lowers it however the handler ends (a handler may
// leave by PlatformError or ProgramEnd).
class HandlerRunning {
public:
    explicit HandlerRunning(bool& flag) : flag_(flag) { flag_ = true; }
    ~HandlerRunning() { flag_ = false; }
    HandlerRunning(const HandlerRunning&) = delete;
    HandlerRunning& operator=(const HandlerRunning&) = delete;

private:
    bool& flag_;
};

std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
}  // namespace

namespace {
// The machine sleeps while its due time is more than SleepAhead away, in
// slices of at most SleepSlice.
constexpr double SleepAhead = 1e-3;
constexpr double SleepSlice = 5e-3;
}  // namespace

void Machine::charge(double seconds) {
    double t = now();
    // A due time in the past restarts from now, less what the backend lets
    // the program catch up (a sleep that woke a little late).
    if (due_ < t - backend_.catchUp()) due_ = t - backend_.catchUp();
    due_ += seconds;
    // Sleep in short slices so events, frames and audio keep flowing. The
    // first test reuses the reading above, so a charge that does not sleep
    // reads the clock once: the page's clock is a call out of the program,
    // and a show charges thousands of times a second.
    while (due_ - t > SleepAhead) {
        service();
        backend_.sleepUntil(std::min(due_, now() + SleepSlice));
        t = now();
    }
}

void Machine::service() {
    backend_.pump(*this);
    if (closeRequested_) {
        closeRequested_ = false;
        throw ProgramEnd{};
    }
    double t = now();
    sound_.advance(t);
    backend_.feedAudio(sound_);
    backend_.present(screen_);
    if (f1Pending_ && f1Handler_ && !inF1Handler_) {
        f1Pending_ = false;
        HandlerRunning running(inF1Handler_);
        f1Handler_();
    }
    if (playOn_ && playHandler_ && !inPlayHandler_ && sound_.waiting(t) < playThreshold_) {
        HandlerRunning running(inPlayHandler_);
        playHandler_();
    }
}

// --- screen

void Machine::cls() {
    trace("cls");
    screen_.cls();
    service();
}

void Machine::textMode(int columns) {
    trace(columns == 80 ? "mode text80" : "mode text40");
    screen_.textMode(columns);
    service();
}

void Machine::graphicsMode() {
    trace("mode graphics");
    screen_.graphicsMode();
    service();
}

void Machine::color(int fg) {
    screen_.color(fg);
    service();
}

void Machine::color(int fg, int bg) {
    screen_.color(fg, bg);
    service();
}

void Machine::graphicsColor(int background, int palette) {
    trace("palette " + std::to_string(background) + " " + std::to_string(palette));
    screen_.graphicsColor(background, palette);
    charge(cost::SetColours);
}

void Machine::locate(int row, int col) {
    screen_.locate(row, col);
    service();
}

void Machine::print(std::string_view text, bool lineEnd) {
    screen_.print(text, lineEnd);
    service();
}

void Machine::printNumber(long value, bool lineEnd) { print(Screen::formatNumber(value), lineEnd); }

void Machine::printUsing(std::string_view picture, double value, bool lineEnd) {
    print(Screen::formatUsing(picture, value), lineEnd);
}

void Machine::plot(double x, double y, int colour) {
    trace("plot " + std::to_string(roundi(x)) + " " + std::to_string(roundi(y)) + " " + std::to_string(colour));
    screen_.plot(x, y, colour);
    charge(cost::Point);
}

int Machine::point(int x, int y) {
    int c = screen_.point(x, y);
    charge(cost::Point);
    return c;
}

void Machine::line(double x1, double y1, double x2, double y2, int colour) {
    trace("line " + std::to_string(roundi(x1)) + " " + std::to_string(roundi(y1)) + " " + std::to_string(roundi(x2)) +
          " " + std::to_string(roundi(y2)) + " " + std::to_string(colour));
    int drawn = screen_.line(x1, y1, x2, y2, colour);
    charge(cost::LineBase + cost::PerPixel * drawn);
}

void Machine::lineTo(double x2, double y2, int colour) {
    auto [x1, y1] = screen_.lastPoint();
    line(x1, y1, x2, y2, colour);
}

void Machine::draw(std::string_view commands) {
    trace("draw " + std::string(commands));
    int drawn = screen_.draw(commands);
    charge(cost::LineBase + cost::PerPixel * drawn);
}

void Machine::capture(int x1, int y1, int x2, int y2, std::span<std::uint8_t> dest, int bank) {
    trace("capture " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
          std::to_string(y2) + (bank ? " bank " + std::to_string(bank) : std::string(" snapshot")));
    auto bytes = screen_.capture(x1, y1, x2, y2, dest);
    if (!bytes) throw PlatformError("capture does not fit its buffer");
    charge(cost::PutBase + cost::PerByte * (*bytes - 4));
}

void Machine::put(double x, double y, const ImageRef& image, PutMode mode) {
    if (trace_) {
        trace(std::string(mode == PutMode::Xor ? "put xor " : "put copy ") +
              (image.bank ? "bank " + std::to_string(image.bank) : std::string("snapshot")) + " " +
              std::to_string(roundi(x)) + " " + std::to_string(roundi(y)));
    }
    if (mode == PutMode::Xor)
        screen_.putXor(x, y, image.bytes);
    else
        screen_.putCopy(x, y, image.bytes);
    charge(cost::PutBase + cost::PerByte * image.nominalBytes);
}

// --- sound

void Machine::beep() {
    trace("beep");
    sound_.beep(now());
    service();
}

void Machine::playMusic(std::string_view music) {
    std::vector<Note> notes = sound_.parse(music);
    std::span<const Note> rest(notes);
    // Wait, servicing events, while the queue has no room; a string longer
    // than the whole queue goes in as room is made.
    while (!rest.empty()) {
        sound_.advance(now());
        int room = sound_.room();
        if (room > 0) {
            auto n = std::min<std::size_t>(rest.size(), static_cast<std::size_t>(room));
            if (n == rest.size() || room == Sound::QueueSize) {
                sound_.enqueue(rest.first(n), now());
                rest = rest.subspan(n);
                continue;
            }
        }
        service();
        waitPass();
    }
    service();
}

void Machine::setPlayEvent(int threshold, std::function<void()> handler) {
    playThreshold_ = threshold;
    playHandler_ = std::move(handler);
}

void Machine::playEvent(bool on) { playOn_ = on; }

// --- keys

void Machine::setF1Handler(std::function<void()> handler) {
    f1Handler_ = std::move(handler);
    // An F1 typed while start-up was arming the event counts once it is armed.
    auto f1 = std::find(keyBuffer_.begin(), keyBuffer_.end(), keys::extended(keys::F1));
    if (f1Handler_ && f1 != keyBuffer_.end()) {
        keyBuffer_.erase(f1);
        f1Pending_ = true;
    }
}

void Machine::pushKey(const Key& key) {
    if (key == keys::extended(keys::F1) && f1Handler_) {
        f1Pending_ = true;
        return;
    }
    if (keyBuffer_.size() >= KeyBufferSize) return;
    keyBuffer_.push_back(key);
}

Key Machine::takeKey() {
    Key k = keyBuffer_.front();
    keyBuffer_.pop_front();
    trace("key " + keys::name(k));
    backend_.keyRead(*this, k);
    return k;
}

Key Machine::waitKey() {
    for (;;) {
        service();
        if (!keyBuffer_.empty()) return takeKey();
        backend_.keyRequested(*this, true);
        backend_.pump(*this);
        if (!keyBuffer_.empty()) return takeKey();
        backend_.idle(*this);
    }
}

Key Machine::waitAnyKey() {
    anyKeyWanted_ = true;
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{anyKeyWanted_};
    return waitKey();
}

Key Machine::pollKey() {
    service();
    backend_.keyRequested(*this, false);
    backend_.pump(*this);
    if (!keyBuffer_.empty()) return takeKey();
    return {};
}

void Machine::pause(double seconds) {
    const double until = now() + seconds;
    service();
    while (now() < until) {
        backend_.keyRequested(*this, true);
        backend_.pump(*this);
        backend_.idle(*this);
        service();
    }
}

std::string Machine::lineInput() {
    std::string line;
    for (;;) {
        Key k = waitKey();
        if (keys::isExtended(k) || k.empty()) continue;
        char c = k[0];
        if (c == keys::Enter) {
            screen_.newline();
            service();
            return line;
        }
        if (c == keys::Backspace) {
            // The character deleted is the one before the cursor: on this
            // row, or, when the line has wrapped and the cursor stands at
            // column 1, in the last column of the row above. An empty line
            // has nothing before it that is the input's to erase.
            if (!line.empty()) {
                line.pop_back();
                int row = screen_.cursorRow(), col = screen_.cursorCol() - 1;
                if (col < 1) {
                    --row;
                    col = screen_.columns();
                }
                if (row >= 1) {
                    screen_.locate(row, col);
                    screen_.print(" ");
                    screen_.locate(row, col);
                }
            }
            service();
            continue;
        }
        if (static_cast<unsigned char>(c) < 32 || line.size() >= MaxInputLine) continue;
        line += c;
        print(std::string_view(&c, 1));
    }
}

// --- time and random numbers

double Machine::timer() {
    // While the machine makes up time it fell behind by (Backend::catchUp),
    // the timer reads the time it has reached: what the program times (the
    // calibration, a show's schedule) is timed as it runs.
    double clock = now();
    if (due_ < clock && due_ >= clock - backend_.catchUp()) clock = due_;
    double t = std::fmod(backend_.startOfDay() + clock, SecondsPerDay);
    if (trace_) trace("timer " + num(t));
    service();
    return t;
}

float Machine::random() {
    // A 24-bit linear congruential generator: small, fast and repeatable.
    rng_ = (rng_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<float>(rng_) / 16777216.0f;
}

void Machine::reseed(double seed) {
    if (trace_) trace("reseed " + num(seed));
    float f = static_cast<float>(seed);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    rng_ = ((bits ^ (bits >> 8) ^ (bits >> 16)) & 0xFFFFFFu) ^ 0x50000u;
}

void Machine::delay(long passes) {
    if (passes <= 0) return;
    if (trace_) trace("delay " + std::to_string(passes));
    for (long i = 0; i < passes; ++i) {
        service();
        charge(cost::Pass);
    }
}

void Machine::waitPass() {
    service();
    charge(cost::WaitPass);
}

// --- files

std::optional<std::vector<std::string>> Machine::listFiles(std::string_view pattern) {
    service();
    return files_.list(pattern);
}

namespace {

std::string why(const Files::Failure& failure) { return failure.reason.empty() ? "failed" : failure.reason; }

}  // namespace

std::string Machine::readFile(const std::string& name, std::size_t limit, std::string_view missing) {
    service();
    auto data = files_.read(name, limit);
    if (!data) {
        const auto& failure = files_.lastFailure();
        throw PlatformError("cannot load " + name + ": " + (failure.missing ? std::string(missing) : why(failure)));
    }
    return std::move(*data);
}

void Machine::writeFile(const std::string& name, std::string_view data) {
    service();
    if (!files_.write(name, data)) throw PlatformError("cannot save " + name + ": " + why(files_.lastFailure()));
}

void Machine::writeFiles(std::span<const FileData> files) {
    service();
    // Named by the file that failed, else by the last, the one that completes
    // the write (a display's .fir).
    if (!files.empty() && !files_.writeAll(files)) {
        const auto& failure = files_.lastFailure();
        throw PlatformError("cannot save " + (failure.file.empty() ? files.back().name : failure.file) + ": " +
                            why(failure));
    }
}

std::size_t Machine::loadMemoryImage(const std::string& name, std::span<std::uint8_t> dest) {
    std::string file = readFile(name, memoryImageFileBytes(dest.size()));
    auto payload = decodeMemoryImage(file);
    if (!payload) throw PlatformError("cannot load " + name + ": not a memory image");
    if (payload->size() > dest.size())
        throw PlatformError("cannot load " + name + ": holds more than " + std::to_string(dest.size()) + " bytes");
    std::copy(payload->begin(), payload->end(), dest.begin());
    return payload->size();
}

void Machine::saveMemoryImage(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > MaxMemoryImageBytes) throw PlatformError("cannot save " + name + ": too big for a memory image");
    writeFile(name, encodeMemoryImage(bytes));
}

void Machine::runExternal(const std::string& program) {
    service();
    throw ProgramEnd{program};
}

}  // namespace sv
