// What a backend (the window, the headless runner) provides the machine: a
// clock, sleeping, input, presentation, sound.
#pragma once

#include "machine/keys.h"
#include "machine/screen.h"
#include "machine/sound.h"

namespace sv {

class Machine;

// The time of day, as startOfDay() and Machine::timer() give it: seconds
// since midnight, starting again at 0 every SecondsPerDay.
constexpr double SecondsPerDay = 24 * 3600;
constexpr double timeOfDay(int hours, int minutes, double seconds) { return hours * 3600.0 + minutes * 60.0 + seconds; }
// The seconds from one time of day to a later one, across midnight too.
constexpr double timeOfDayElapsed(double from, double to) {
    const double elapsed = to - from;
    return elapsed < 0 ? elapsed + SecondsPerDay : elapsed;
}

// Pictures are shown, and recorded, at most FrameRate times a second.
constexpr int FrameRate = 60;
constexpr double FrameInterval = 1.0 / FrameRate;

class Backend {
public:
    virtual ~Backend();
    // Seconds since the program started, on the pacing clock.
    virtual double now() = 0;
    // Seconds since midnight at now() == 0.
    virtual double startOfDay() = 0;
    // Lets the clock reach `t` (sleeps, or moves the virtual clock).
    virtual void sleepUntil(double t) = 0;
    // How far behind the clock the due time may fall and still be caught up:
    // a real clock's sleeps sometimes wake late, and that lateness should not
    // slow the show. A virtual clock never oversleeps.
    virtual double catchUp() const { return 0; }
    // Collects input: keys go to machine.pushKey, window close to
    // machine.requestClose.
    virtual void pump(Machine& machine) = 0;
    // Shows the screen, if a frame is due.
    virtual void present(const Screen& screen) = 0;
    // Hands the sound its chance to render samples up to now.
    virtual void feedAudio(Sound& sound) = 0;
    // Called when the program asks for a key; `waiting` when it will block.
    // The headless backend takes scripted shots here and ends a finished script.
    virtual void keyRequested(Machine& machine, bool waiting) = 0;
    // Called when the program has read a key.
    virtual void keyRead(Machine& machine, const Key& key) = 0;
    // Blocks a little while nothing is in the keyboard buffer: until a key
    // comes, or about 10 ms while sound or music is due (the window waits up
    // to 250 ms when all is quiet, since nothing can change before a key).
    virtual void idle(Machine& machine) = 0;
};

}  // namespace sv
