// The scene: one of four skylines along rows 160-199, the fixed star field in
// the sky, and the background snapshot of rows 0-169 that wipes the sky clean.
#include "show/scene.h"

#include "shell/skylines.h"

#include <string_view>

namespace sv {

namespace {

// The demo always shows San Antonio; otherwise the skyline choice decides,
// and anything unknown (the empty choice included) is New York City.
const Skyline& chosenSkyline(const State& state) {
    if (state.demoChosen()) return skylines::Demo;
    const Skyline* chosen = skylines::find(state.skylineChoice);
    return chosen ? *chosen : skylines::Fallback;
}

// The pieces from the skyline's first slot on, at their corners. Later
// pieces are put over earlier ones where they overlap.
void putPieces(const State& state, Machine& machine, const Skyline& skyline) {
    for (std::size_t i = 0; i < skyline.corners.size(); ++i)
        machine.put(skyline.corners[i].x, skyline.corners[i].y,
                    state.images.bank(slotNumber(skyline.firstPiece) + static_cast<int>(i)), PutMode::Copy);
}

void drawSkyline(const State& state, Machine& machine) {
    machine.cls();
    machine.graphicsMode();
    const Skyline& skyline = chosenSkyline(state);
    if (skyline.drawnByUser) {
        // The screen is clear, so XOR gives the image exactly as drawn.
        machine.put(0, bank::UserSkylineTop, state.images.bank(Slot::UserSkyline), PutMode::Xor);
    } else if (!skyline.outline.empty()) {
        machine.plot(0, 199, 3);  // also places the pen
        for (std::string_view s : skyline.outline) machine.draw(s);
    } else {
        putPieces(state, machine, skyline);
    }
}

// The same 30 stars every time: the generator is reseeded with 5 first.
// An x of 320 is off the screen and that star is not drawn.
void drawStarField(Machine& machine) {
    machine.reseed(5);
    for (int i = 0; i < 30; ++i) {
        int x = roundi(320.0 * machine.random());
        int y = roundi(40.0 * machine.random());
        machine.plot(x, y, 3);
    }
}

}  // namespace

void sceneSetup(State& state, Machine& machine) {
    machine.cls();
    machine.graphicsMode();
    drawSkyline(state, machine);
    drawStarField(machine);
    machine.capture(0, 0, 319, 169, state.images.snapshot(), 0);
}

void restoreScene(State& state, Machine& machine) { machine.put(0, 0, state.images.snapshotImage(), PutMode::Copy); }

}  // namespace sv
