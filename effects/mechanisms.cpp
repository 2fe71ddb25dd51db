#include "effects/mechanisms.h"

#include <algorithm>
#include <cmath>

namespace sv::fx {

std::int16_t stepDelay(float delayUnit, float k) {
    const float passes = k * delayUnit;
    return static_cast<std::int16_t>(roundi(passes));
}

int repeatsToRun(int repeat) { return std::clamp(repeat, 0, MaxRepeat); }

int rocketBend(double radius, int h) {
    const double d = std::sqrt(radius * radius - static_cast<double>(h) * h);
    return roundi(radius - roundi(d));
}

// Exactly one half counts as tails, like every r below it.
int Fx::coinToss() { return r() > 0.5f ? 1 : 0; }

void Fx::xorPut(Slot bank, int x, int y) { machine_.put(x, y, state_.images.bank(bank), PutMode::Xor); }

void Fx::copyPut(Slot bank, int x, int y) { machine_.put(x, y, state_.images.bank(bank), PutMode::Copy); }

void Fx::closingRestore() {
    palette(1);
    machine_.put(0, 0, state_.images.snapshotImage(), PutMode::Copy);
}

int headColour(Fx& fx, int zeroBecomes) {
    const int c = roundi(3.0f * fx.r());
    return c == 0 ? zeroBecomes : c;
}

std::array<Rocket, 2> sideRockets(Fx& fx, int leftX0, int rightX0) {
    std::array<Rocket, 2> rockets;
    rockets[0].x0 = leftX0;
    rockets[0].lean = -1;
    rockets[0].height = roundi(110.0f + 25.0f * fx.r());
    rockets[1].x0 = rightX0;
    rockets[1].lean = 1;
    rockets[1].height = roundi(110.0f + 25.0f * fx.r());
    return rockets;
}

void climbRow(Fx& fx, Rocket& rocket, double radius, int h) {
    const int xp = rocket.x;
    rocket.x = rocket.x0 + rocket.lean * rocketBend(radius, h);
    fx.plot(xp, 185 - h, 0);
    if (!rocket.straight) fx.plot(rocket.x, 185 - h, rocket.colour);
    fx.plot(rocket.x, 184 - h, rocket.colour);
    fx.plot(rocket.x, 185 - h, 0);
}

void rocketClimb(Fx& fx, Rocket& rocket, double radius, Pause pause) {
    lockstepClimb(fx, std::span(&rocket, 1), radius, pause);
}

void lockstepClimb(Fx& fx, std::span<Rocket> rockets, double radius, Pause pause) {
    int top = 0;
    for (Rocket& rocket : rockets) {
        rocket.x = rocket.x0;
        top = std::max(top, rocket.height);
    }
    for (int h = 1; h <= top; ++h) {
        for (Rocket& rocket : rockets)
            if (rocket.height >= h) climbRow(fx, rocket, radius, h);
        if (pause) fx.delay(*pause);
    }
}

void apexCap(Fx& fx, int x, int y) { fx.copyPut(Slot::ApexCap, x, y); }

void launchTogether(Fx& fx, std::span<Rocket> rockets, Pause pause) {
    lockstepClimb(fx, rockets, 175, pause);
    for (const Rocket& r : rockets) apexCap(fx, r.x - 2, 183 - r.height);
}

std::array<Rocket, 2> twinLaunch(Fx& fx, Pause pause) {
    auto rockets = sideRockets(fx, 147, 157);
    rockets[0].colour = headColour(fx, 3);
    rockets[1].colour = headColour(fx, 2);
    launchTogether(fx, rockets, pause);
    return rockets;
}

std::array<Stage, 3> burstOpening(int stage2Dy) {
    return {Stage{Slot::Opening1, -10, -10}, Stage{Slot::Opening2, -20, stage2Dy}, Stage{Slot::Opening3, -35, -30}};
}

void flash(Fx& fx, Slot bank, int x, int y, long pause) {
    fx.xorPut(bank, x, y);
    fx.delay(pause);
    fx.xorPut(bank, x, y);
}

int dripColumn(const DripBody& body, int j) { return body.ax + roundi(j * body.step); }

void drip(Fx& fx, std::span<const DripBody> bodies, int copies, Pause pause, PauseAt at) {
    for (int j = 1; j <= copies; ++j) {
        if (pause && at == PauseAt::Before) fx.delay(*pause);
        for (const DripBody& body : bodies) fx.xorPut(body.bank, dripColumn(body, j), body.ay + j);
        if (pause && at == PauseAt::After) fx.delay(*pause);
    }
}

}  // namespace sv::fx
