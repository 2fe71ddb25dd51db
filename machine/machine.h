// The machine the program runs on: the one service object through which it
// draws, plays, reads keys, reads the clock, draws random numbers, uses files
// and leaves. Every operation services pending events and is charged the time
// it took on the machine the show was designed for (the pacing clock).
#pragma once

#include "machine/backend.h"
#include "machine/files.h"
#include "machine/keys.h"
#include "machine/screen.h"
#include "machine/sound.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// Any failing platform operation. Caught by the program loop, which shows the
// error screen.
struct PlatformError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Leaving the program: `program` is the external program to run in its place
// ("return30" or "return30.exe"), or empty when the user closed the window.
struct ProgramEnd {
    std::string program;
};

// An image the program puts: its bytes, the nominal size the pacing charges
// (a bank slot's capacity - 4, or 13,600 for the background snapshot), and
// its name in the trace: bank number, or 0 for the background snapshot.
struct ImageRef {
    std::span<const std::uint8_t> bytes;
    int nominalBytes = 0;
    int bank = 0;
};

enum class PutMode { Xor, Copy };

class Machine {
public:
    static constexpr int KeyBufferSize = 16;
    // The longest line lineInput() takes; further characters are not taken.
    static constexpr std::size_t MaxInputLine = 255;

    Machine(Backend& backend, Files& files);

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Sound& sound() { return sound_; }
    Backend& backend() { return backend_; }
    Files& files() { return files_; }

    // Where every operation's trace line goes (none by default).
    void setTrace(std::ostream* trace) { trace_ = writerTo(trace, false); }
    // Where the reason for each error screen goes, one line
    // "starvello: REASON" (stderr by default; none with nullptr).
    void setErrorLog(std::ostream* log) { errorLog_ = writerTo(log, true); }
    void logError(std::string_view reason);

    // --- screen (graphics operations are charged their cost) ---
    void cls();
    void textMode(int columns);
    void graphicsMode();
    void color(int fg);
    void color(int fg, int bg);
    void graphicsColor(int background, int palette);
    void locate(int row, int col);
    void print(std::string_view text, bool lineEnd = false);
    void printNumber(long value, bool lineEnd = false);
    void printUsing(std::string_view picture, double value, bool lineEnd = false);
    void plot(double x, double y, int colour = 3);
    int point(int x, int y);
    void line(double x1, double y1, double x2, double y2, int colour);
    void lineTo(double x2, double y2, int colour);
    void draw(std::string_view commands);
    // Fails (PlatformError) when the rectangle does not fit the buffer.
    void capture(int x1, int y1, int x2, int y2, std::span<std::uint8_t> dest, int bank);
    void put(double x, double y, const ImageRef& image, PutMode mode);
    // What the graphics screen shows, in a few words (Screen::describe).
    void describe(std::string words) { screen_.describe(std::move(words)); }

    // --- sound ---
    void beep();
    // Queues one music string; waits (servicing events) while the queue has
    // no room for it.
    void playMusic(std::string_view music);
    // The play event: while on, `handler` runs from service() whenever fewer
    // than `threshold` notes wait in the queue.
    void setPlayEvent(int threshold, std::function<void()> handler);
    void playEvent(bool on);
    bool playEventOn() const { return playOn_; }

    // --- keys ---
    Key waitKey();
    // Waits for a key where any key will do ("press a key to continue"): a
    // backend may take a tap or a click for one meanwhile.
    Key waitAnyKey();
    bool anyKeyWanted() const { return anyKeyWanted_; }
    Key pollKey();  // "" when no key waits
    // Holds the screen as it stands for `seconds` on the clock, waiting the
    // way a wait for a key does (the host shows the screen and reports the
    // wait), though no key ends it: keys typed meanwhile stay in the buffer.
    void pause(double seconds);
    // Reads a line with echo at the cursor and Backspace editing: at most
    // MaxInputLine characters, none of them a control character.
    std::string lineInput();
    // The F1 event: while on, F1 runs `handler` from service().
    void setF1Handler(std::function<void()> handler);
    // Backends deliver keys here; a key pressed while the buffer is full is
    // dropped. F1 with its event on is not buffered but raises the event.
    void pushKey(const Key& key);
    void requestClose() { closeRequested_ = true; }
    std::size_t keysBuffered() const { return keyBuffer_.size(); }

    // --- time and random numbers ---
    double timer();  // seconds since midnight
    float random();  // 0 <= r < 1
    void reseed(double seed);
    void reseedFromTimer() { reseed(timer()); }
    // The delay loop: `passes` empty passes, each servicing events.
    void delay(long passes);
    // One pass of a wait on the timer: services events and lets time go on.
    void waitPass();

    // --- files ---
    // nullopt when the folder cannot be listed: files().lastFailure() says why.
    std::optional<std::vector<std::string>> listFiles(std::string_view pattern);
    // Both fail with "cannot load NAME: REASON" or "cannot save NAME: REASON";
    // a missing file's reason is `missing`. A file longer than `limit` is
    // refused unread.
    std::string readFile(const std::string& name, std::size_t limit, std::string_view missing = "no such file");
    void writeFile(const std::string& name, std::string_view data);
    // Writes the files all or none. A leaving request (window close, F1, a
    // signal) that comes meanwhile waits until the write has ended, however
    // it ends: nothing here services events.
    void writeFiles(std::span<const FileData> files);
    // Memory-image files: loads an image of at most dest.size() bytes (a
    // longer file is refused unread); returns bytes copied.
    std::size_t loadMemoryImage(const std::string& name, std::span<std::uint8_t> dest);
    void saveMemoryImage(const std::string& name, std::span<const std::uint8_t> bytes);

    // --- leaving ---
    [[noreturn]] void runExternal(const std::string& program);

    // Events: pumps the backend, presents a frame, feeds audio, runs the play
    // event and F1 handlers (never re-entered).
    void service();

    // The pacing clock: an operation's cost moves the due time on; when it is
    // more than 1 ms ahead the machine sleeps until it.
    void charge(double seconds);
    double now() { return backend_.now(); }

private:
    // The machine writes its text through these, not through a stream of its
    // own: the page, which sets neither, then goes without iostreams and their
    // locales, a quarter of its download.
    using TextOut = std::function<void(std::string_view)>;
    static TextOut writerTo(std::ostream* out, bool flush) {
        if (!out) return {};
        return [out, flush](std::string_view text) {
            out->write(text.data(), static_cast<std::streamsize>(text.size()));
            if (flush) out->flush();
        };
    }

    void trace(const std::string& line);
    std::string traceTime();
    Key takeKey();

    Backend& backend_;
    Files& files_;
    Screen screen_;
    Sound sound_;
    TextOut trace_;
    TextOut errorLog_;
    std::deque<Key> keyBuffer_;
    bool closeRequested_ = false;
    bool anyKeyWanted_ = false;
    std::function<void()> playHandler_;
    int playThreshold_ = 4;
    bool playOn_ = false;
    bool inPlayHandler_ = false;
    std::function<void()> f1Handler_;
    bool f1Pending_ = false;
    bool inF1Handler_ = false;
    double due_ = 0;
    std::uint32_t rng_ = 0x50000;
};

// Costs on the pacing clock.
namespace cost {
constexpr double Pass = 90e-6;     // one pass of the delay loop
constexpr double WaitPass = 1e-3;  // one pass of a wait on the timer
constexpr double Point = 4.4e-3;
constexpr double LineBase = 5e-3;
constexpr double PerPixel = 0.5e-3;
constexpr double PutBase = 5e-3;
constexpr double PerByte = 13.5e-6;
constexpr double SetColours = 5e-3;
}  // namespace cost

}  // namespace sv
