// What a backend (the window, the headless runner) provides the machine: a
// clock, sleeping, input, presentation, sound.
#pragma once

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace sv {

class Machine;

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
    // Blocks a little while nothing is in the keyboard buffer (at most ~10 ms).
    virtual void idle(Machine& machine) = 0;
};

}  // namespace sv
