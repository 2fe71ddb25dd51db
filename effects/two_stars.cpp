// Two Stars: two rockets, each opening into a star that slides four steps down
// and outward.
#include "effects/mechanisms.h"
#include "effects/routines.h"

namespace sv::fx {

void twoStars(State& state, Machine& machine) {
    Fx fx(state, machine);
    const std::int16_t stepPasses = stepDelay(fx.delayUnit(), 5.0f);
    // The climb waits a seventh of the star's step, and not at all on slow machines.
    const Pause climbPause =
        fx.calibrationTime() > 0.5f ? Pause{} : Pause{roundi(static_cast<float>(stepPasses) / 7.0f)};
    const int n = repeatsToRun(state.currentRepeat());
    for (int rep = 0; rep < n; ++rep) {
        fx.reseed();
        const auto rockets = twinLaunch(fx, climbPause);

        int px[2], py[2];
        for (int i = 0; i < 2; ++i) {
            px[i] = rockets[i].x;
            py[i] = 180 - rockets[i].height;
        }
        auto both = [&](Slot bank, int dx, int dy) {
            for (int i = 0; i < 2; ++i) fx.xorPut(bank, px[i] + dx, py[i] + dy);
        };

        both(Slot::StarOpening1, -10, -10);
        fx.delay(stepPasses);
        both(Slot::StarOpening2, -20, -17);
        fx.delay(stepPasses);

        const bool leftB = fx.coinToss() == 1;
        const DripBody bodies[2] = {
            {leftB ? Slot::StarB : Slot::StarA, px[0] - 30, py[0] - 25, -1},
            {leftB ? Slot::StarA : Slot::StarB, px[1] - 30, py[1] - 25, 1},
        };
        for (const DripBody& body : bodies) fx.xorPut(body.bank, body.ax, body.ay);
        drip(fx, bodies, 4, stepPasses, PauseAt::Before);
        both(Slot::StarOpening1, -10, -10);
        both(Slot::StarOpening2, -20, -17);
        for (const DripBody& body : bodies) fx.xorPut(body.bank, body.ax, body.ay);
        drip(fx, bodies, 4, stepPasses, PauseAt::Before);
        fx.closingRestore();
    }
}

}  // namespace sv::fx
