// Two Showers: two rockets in colour 3, each with its own spark, a two-stage
// opening and a shower that sags four rows.
#include "effects/mechanisms.h"
#include "effects/routines.h"

namespace sv::fx {

void twoShowers(State& state, Machine& machine) {
    Fx fx(state, machine);
    std::int16_t stepPasses = stepDelay(fx.delayUnit(), 0.5f);
    // Slow machines keep a fixed pause here rather than none.
    if (fx.calibrationTime() > 0.5f) stepPasses = 25;
    const int n = repeatsToRun(state.currentRepeat());
    for (int rep = 0; rep < n; ++rep) {
        fx.reseed();
        auto rockets = sideRockets(fx, 145, 155);  // both heads in colour 3
        launchTogether(fx, rockets, stepPasses);

        const long stagePasses = 2L * stepPasses;
        int px[2], py[2];
        for (int i = 0; i < 2; ++i) {
            px[i] = rockets[i].x;
            py[i] = 185 - rockets[i].height;
        }
        const Slot sparks[2] = {Slot::LeftSpark, Slot::RightSpark};
        auto both = [&](Slot bank, int dx, int dy) {
            for (int i = 0; i < 2; ++i) fx.xorPut(bank, px[i] + dx, py[i] + dy);
        };

        for (int i = 0; i < 2; ++i) fx.xorPut(sparks[i], px[i] - 10, py[i] - 10);
        both(Slot::ShowerOpening1, -20, -5);
        fx.delay(5 * stagePasses);
        both(Slot::ShowerOpening1, -20, -5);
        both(Slot::ShowerOpening2, -35, -5);
        fx.delay(5 * stagePasses);
        if (fx.coinToss() == 0) fx.paletteFlip();

        const bool variantA = fx.coinToss() == 0;
        const Slot pl = variantA ? Slot::ShowerB : Slot::ShowerA;
        const Slot pr = variantA ? Slot::ShowerA : Slot::ShowerB;
        const DripBody drips[2] = {{pl, px[0] - 45, py[0] - 9, 0}, {pr, px[1] - 45, py[1] - 9, 0}};
        const DripBody partners[2] = {{pr, px[0] - 45, py[0] - 9, 0}, {pl, px[1] - 45, py[1] - 9, 0}};
        auto bodies = [&] {
            for (const DripBody& body : drips) fx.xorPut(body.bank, body.ax, body.ay);
            for (const DripBody& body : partners) fx.xorPut(body.bank, body.ax, body.ay);
        };

        bodies();
        drip(fx, drips, 4, std::nullopt);
        if (fx.coinToss() == 0) fx.paletteFlip();
        if (variantA) fx.delay(5 * stagePasses);
        bodies();
        drip(fx, drips, 4, 5 * stagePasses);

        both(Slot::ShowerOpening2, -35, -5);
        fx.delay(5 * stagePasses);
        for (int i = 0; i < 2; ++i) fx.xorPut(sparks[i], px[i] - 10, py[i] - 10);
        fx.closingRestore();
    }
}

}  // namespace sv::fx
