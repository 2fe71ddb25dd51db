// The mechanisms the firework effects are built from: rocket climbs, the apex
// cap, flashes, drips, palette changes, coin tosses and the closing restore.
// Each effect source composes these with its own numbers.
#pragma once

#include "machine/machine.h"
#include "shell/state.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sv::fx {

// A step delay in passes: round(k x delay unit), in single precision like the
// rest of the program's reals.
std::int16_t stepDelay(float delayUnit, float k);

// The repetitions (or, for the multiple effects, bursts) an effect runs for a
// routine's repeat count. The construction set stores at most 50 and the
// burst position list has 50 entries, so a larger count (only a display file
// can hold one) is held at 50: a count of thousands would otherwise keep one
// routine, and the show, from ever reaching its next ESC poll. A count below
// 1 gives none. Mended: the original ran whatever count a display file held.
int repeatsToRun(int repeat);

// The columns a rocket of radius R bends out by after rising h rows:
// R - round(sqrt(R^2 - h^2)).
int rocketBend(double radius, int h);

// The drawing context of one effect run.
class Fx {
public:
    Fx(State& state, Machine& machine) : state_(state), machine_(machine) {}

    State& state() { return state_; }
    Machine& machine() { return machine_; }
    float delayUnit() const { return state_.delayUnit; }
    float calibrationTime() const { return state_.calibrationTime; }

    float r() { return machine_.random(); }
    // round(r): 1 when r is above one half, else 0.
    int coinToss();
    void xorPut(Slot bank, int x, int y);
    void copyPut(Slot bank, int x, int y);
    void plot(int x, int y, int colour) { machine_.plot(x, y, colour); }
    void delay(long passes) { machine_.delay(passes); }
    void reseed() { machine_.reseedFromTimer(); }
    // Background 0 with palette number p (even: palette 0, odd: palette 1).
    void palette(int p) { machine_.graphicsColor(0, p); }
    // The whole screen changes to palette 0 until the closing restore.
    void paletteFlip() { palette(0); }
    // Palette 1 and the background snapshot copied back over rows 0-169.
    void closingRestore();

private:
    State& state_;
    Machine& machine_;
};

// One rocket of a climb. `x` is the column of its head; after the climb it is
// the column at which the climb ended. A rocket marked `straight` rises in
// one column and leaves out the lit plot of the row being stepped.
struct Rocket {
    int x0 = 0;
    int height = 0;
    int lean = 0;
    int colour = 3;
    bool straight = false;
    int x = 0;
};

// A head colour: round(3r), a 0 becoming `zeroBecomes`.
int headColour(Fx& fx, int zeroBecomes);

// The left and right rockets that the two- and three-rocket effects fire from
// the middle of the skyline: launch columns, leans -1 and +1, and climb
// heights round(110 + 25r), left first. Colours are left to the effect.
std::array<Rocket, 2> sideRockets(Fx& fx, int leftX0, int rightX0);

// The climb pause: a delay of `passes`, or none at all.
using Pause = std::optional<long>;

// Row h of a rocket's climb (steps 1-6): puts out the previous head and lights
// the new one at (x, 184 - h).
void climbRow(Fx& fx, Rocket& rocket, double radius, int h);
// A single rocket rising its whole height, with the pause after every row.
void rocketClimb(Fx& fx, Rocket& rocket, double radius, Pause pause);
// Several rockets rising together, a row each in their order, then the pause;
// a rocket that has reached its height stops with its head lit.
void lockstepClimb(Fx& fx, std::span<Rocket> rockets, double radius, Pause pause);

// The apex cap, copy-put over a rocket head.
void apexCap(Fx& fx, int x, int y);

// The launch of the rockets fired together from the middle of the skyline:
// they climb in lockstep on arcs of radius 175, `pause` after each row, and
// each gets the apex cap over its head.
void launchTogether(Fx& fx, std::span<Rocket> rockets, Pause pause);
// The twin launch of Two Bursts and Two Stars: the side rockets from columns
// 147 and 157, head colours round(3r) with a 0 becoming 3 on the left and 2
// on the right, launched together. Returns them as their climbs ended.
std::array<Rocket, 2> twinLaunch(Fx& fx, Pause pause);

// A stage of an opening: its image and its corner relative to the burst point.
struct Stage {
    Slot bank{};
    int dx = 0;
    int dy = 0;
};
// The burst opening's three stages, bud first: bank 3 at (-10, -10), bank 2
// at (-20, stage2Dy), bank 1 at (-35, -30).
std::array<Stage, 3> burstOpening(int stage2Dy);

// Puts an image at a corner, waits, and puts it again, which takes it away.
void flash(Fx& fx, Slot bank, int x, int y, long pause);

// One body of a drip: its image, its anchor and the sideways step per copy.
struct DripBody {
    Slot bank{};
    int ax = 0;
    int ay = 0;
    double step = 0;
};

// Where copy j of a drip goes: (ax + round(j x step), ay + j).
int dripColumn(const DripBody& body, int j);

enum class PauseAt { After, Before };

// For j = 1 to `copies`: (the pause if before), each body's copy j, (the
// pause if after). Running it twice with the same arguments takes every copy
// away again, the top one first.
void drip(Fx& fx, std::span<const DripBody> bodies, int copies, Pause pause, PauseAt at = PauseAt::After);

}  // namespace sv::fx
