#include "effects/opening_volley.h"

namespace sv::fx {

int volleyStreak(Fx& fx, int x, int heightLimit, int colour, long hopPasses) {
    Machine& m = fx.machine();
    int hops = 0;
    for (int h = 1; h <= heightLimit; h += 5) {
        m.line(x, 184 - h, x, 179 - h, colour);
        fx.delay(hopPasses);
        m.line(x, 184 - h, x, 179 - h, 0);
        ++hops;
    }
    return hops;
}

void openingVolley(Fx& fx) {
    const std::int16_t hopPasses = stepDelay(fx.delayUnit(), 2.5f);
    for (int streak = 0; streak < 15; ++streak) {
        const int x = roundi(145.0f + 15.0f * fx.r());
        const int t = roundi(40.0f + 30.0f * fx.r());
        const int c = headColour(fx, 1);
        volleyStreak(fx, x, t, c, hopPasses);
    }
}

void fillBurstPositions(Fx& fx, int n, float x0, float xSpan, float y0, float ySpan) {
    State& s = fx.state();
    n = repeatsToRun(n);
    for (int i = 1; i <= n; ++i) {
        s.burstX[i] = static_cast<std::int16_t>(roundi(x0 + xSpan * fx.r()));
        s.burstY[i] = static_cast<std::int16_t>(roundi(y0 + ySpan * fx.r()));
    }
}

}  // namespace sv::fx
