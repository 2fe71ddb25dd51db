// Three Bursts: three rockets, left, right and straight up the centre, opening
// together into large bursts.
#include "effects/mechanisms.h"
#include "effects/routines.h"

namespace sv::fx {

void threeBursts(State& state, Machine& machine) {
    Fx fx(state, machine);
    std::int16_t stepPasses = stepDelay(fx.delayUnit(), 1.0f);
    if (fx.calibrationTime() > 0.5f) stepPasses = 0;
    const int n = repeatsToRun(state.currentRepeat());
    for (int rep = 0; rep < n; ++rep) {
        fx.reseed();
        const auto pair = sideRockets(fx, 147, 157);
        Rocket rockets[3] = {pair[0], pair[1], Rocket{}};  // left, right, centre
        rockets[2].x0 = 152;
        rockets[2].lean = 0;
        rockets[2].straight = true;
        rockets[2].height = roundi(125.0f + 25.0f * fx.r());
        const int zeroBecomes[3] = {3, 1, 2};
        for (int i = 0; i < 3; ++i) rockets[i].colour = headColour(fx, zeroBecomes[i]);
        launchTogether(fx, rockets, stepPasses);

        int px[3], py[3];
        for (int i = 0; i < 3; ++i) {
            px[i] = rockets[i].x;
            py[i] = 200 - rockets[i].height;
        }
        const auto sides = burstOpening(-15);
        const auto centre = burstOpening(-20);
        auto opening = [&] {
            for (int s = 0; s < 3; ++s)
                for (int i = 0; i < 3; ++i) {
                    const Stage& st = i == 2 ? centre[s] : sides[s];
                    fx.xorPut(st.bank, px[i] + st.dx, py[i] + st.dy);
                }
        };

        opening();
        if (fx.coinToss() == 1) fx.paletteFlip();
        const bool sidesA = fx.coinToss() == 1;
        const Slot sideBody = sidesA ? Slot::LargeA : Slot::LargeB;
        const Slot centreBody = sidesA ? Slot::LargeB : Slot::LargeA;
        DripBody bodies[3];
        for (int i = 0; i < 3; ++i) bodies[i] = {i == 2 ? centreBody : sideBody, px[i] - 50, py[i] - 40, 0};
        auto large = [&] {
            for (const DripBody& body : bodies) fx.xorPut(body.bank, body.ax, body.ay);
            drip(fx, bodies, 4, std::nullopt);
        };

        large();
        opening();
        large();
        fx.closingRestore();
    }
}

}  // namespace sv::fx
