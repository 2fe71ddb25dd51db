// Two Bursts: two rockets on tight arcs, each opening into a large burst that
// sags four rows.
#include "effects/mechanisms.h"
#include "effects/routines.h"

namespace sv::fx {

void twoBursts(State& state, Machine& machine) {
    Fx fx(state, machine);
    std::int16_t stepPasses = stepDelay(fx.delayUnit(), 0.5f);
    if (fx.calibrationTime() > 0.5f) stepPasses = 0;
    const int n = repeatsToRun(state.currentRepeat());
    for (int rep = 0; rep < n; ++rep) {
        fx.reseed();
        const auto rockets = twinLaunch(fx, stepPasses);

        const long stagePasses = fx.calibrationTime() < 0.3f ? 8L * stepPasses : 2L * stepPasses;
        int px[2], py[2];
        for (int i = 0; i < 2; ++i) {
            px[i] = rockets[i].x;
            py[i] = 200 - rockets[i].height;
        }

        const auto stages = burstOpening(-15);
        for (const Stage& st : stages) {
            for (int i = 0; i < 2; ++i) fx.xorPut(st.bank, px[i] + st.dx, py[i] + st.dy);
            fx.delay(stagePasses);
        }

        const bool leftB = fx.coinToss() == 1;
        const DripBody bodies[2] = {
            {leftB ? Slot::LargeB : Slot::LargeA, px[0] - 50, py[0] - 40, 0},
            {leftB ? Slot::LargeA : Slot::LargeB, px[1] - 50, py[1] - 40, 0},
        };
        for (const DripBody& body : bodies) fx.xorPut(body.bank, body.ax, body.ay);
        fx.delay(stagePasses);
        drip(fx, bodies, 4, std::nullopt);

        for (const Stage& st : stages)
            for (int i = 0; i < 2; ++i) fx.xorPut(st.bank, px[i] + st.dx, py[i] + st.dy);
        for (const DripBody& body : bodies) fx.xorPut(body.bank, body.ax, body.ay);
        fx.delay(stagePasses);
        drip(fx, bodies, 4, std::nullopt);
        fx.closingRestore();
    }
}

}  // namespace sv::fx
