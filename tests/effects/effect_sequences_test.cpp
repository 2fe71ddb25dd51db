// Each tool's operations, in order, against its steps written out from the
// description of the effect, for a known random sequence and for each
// calibration-time branch.
#include "effects/effects.h"
#include "tests/effects/expected_ops.h"

#include <gtest/gtest.h>

namespace sv::test {
namespace {

using Ops = std::vector<std::string>;

Ops singleEffect(Expected& e, int tool, int n, float u) {
    const long d = roundi(0.5f * u);
    for (int rep = 0; rep < n; ++rep) {
        const int x0 = roundi(150.0f + 10.0f * e.r());
        int h = roundi(100.0f + 40.0f * e.r());
        if (tool == 1) h -= 15;
        const int s = e.coin() == 1 ? 1 : -1;
        int c = roundi(3.0f * e.r());
        if (c == 0) c = 2;
        std::vector<Expected::Rocket> rk{{x0, h, s, c}};
        e.climb(rk, 400, d);
        const int x = rk[0].x;
        e.cput(14, x - 5, 179 - h);
        const int px = x, py = 185 - h;
        long closing = 20 * d;
        if (tool <= 2) {
            e.xput(3, px - 10, py - 10), e.delay(5 * d), e.xput(3, px - 10, py - 10);
            e.xput(2, px - 20, py - 20), e.delay(7 * d), e.xput(2, px - 20, py - 20);
            e.xput(1, px - 35, py - 30), e.delay(10 * d), e.xput(1, px - 35, py - 30);
            const int ax = px - (tool == 1 ? 40 : 50), ay = py - (tool == 1 ? 35 : 40);
            const int a = tool == 1 ? 6 : 4, b = tool == 1 ? 7 : 5;
            const bool one = e.coin() == 1;
            const int lead = one ? a : b, other = one ? b : a;
            e.xput(lead, ax, ay), e.xput(other, ax, ay);
            if (e.coin() == 1) e.palette(0);
            for (int j = 1; j <= 4; ++j) e.xput(lead, ax, ay + j), e.delay(8 * d);
            e.xput(lead, ax, ay), e.xput(other, ax, ay);
            for (int j = 1; j <= 4; ++j) e.xput(lead, ax, ay + j), e.delay(8 * d);
        } else if (tool == 3) {
            e.xput(17, px - 20, py - 5), e.delay(10 * d), e.xput(17, px - 20, py - 5);
            e.xput(13, px - 35, py - 5), e.delay(10 * d), e.xput(13, px - 35, py - 5);
            if (e.coin() == 1) e.palette(0);
            const int ax = px - 45, ay = py - 10;
            const bool one = e.coin() == 1;
            const int lead = one ? 11 : 12, other = one ? 12 : 11;
            const long p1 = one ? 20 * d : 10 * d, p2 = one ? 20 * d : 15 * d;
            e.xput(lead, ax, ay), e.xput(other, ax, ay);
            // Copies 0.5, 1, 1.5 and 2 columns the way the rocket leant.
            const int side[5] = {0, 1, 1, 2, 2};
            for (int j = 1; j <= 4; ++j) e.xput(lead, ax + s * side[j], ay + j), e.delay(p1);
            e.xput(lead, ax, ay), e.xput(other, ax, ay);
            for (int j = 1; j <= 4; ++j) e.xput(lead, ax + s * side[j], ay + j), e.delay(p2);
        } else {
            const int drift = x0 > 150 ? -1 : 0;
            const int ax = px - 30, ay = py - 25;
            const long k = roundi(10.0f * u);
            e.xput(16, px - 10, py - 10), e.delay(k);
            e.xput(15, px - 20, py - 17), e.delay(k);
            if (e.coin() == 1) e.palette(0);
            e.xput(18, ax, ay), e.xput(19, ax, ay);
            if (e.coin() == 0) e.palette(0);
            for (int j = 1; j <= 2; ++j) e.xput(18, ax + j * drift, ay + j), e.delay(2 * k);
            e.xput(16, px - 10, py - 10), e.delay(k);
            e.xput(15, px - 20, py - 17), e.delay(k);
            e.xput(18, ax, ay), e.xput(19, ax, ay);
            for (int j = 1; j <= 2; ++j) e.xput(18, ax + j * drift, ay + j), e.delay(5 * k);
            closing = 20 * k;
        }
        e.delay(closing);
        e.restore();
    }
    return e.ops;
}

Ops twoBursts(Expected& e, int n, float t, float u) {
    long d = roundi(0.5f * u);
    if (t > 0.5f) d = 0;
    for (int rep = 0; rep < n; ++rep) {
        e.reseed();
        const int hl = roundi(110.0f + 25.0f * e.r()), hr = roundi(110.0f + 25.0f * e.r());
        int cl = roundi(3.0f * e.r());
        if (cl == 0) cl = 3;
        int cr = roundi(3.0f * e.r());
        if (cr == 0) cr = 2;
        std::vector<Expected::Rocket> rk{{147, hl, -1, cl}, {157, hr, 1, cr}};
        e.climb(rk, 175, d);
        e.cput(14, rk[0].x - 2, 183 - hl), e.cput(14, rk[1].x - 2, 183 - hr);
        const long b = t < 0.3f ? 8 * d : 2 * d;
        const int pxl = rk[0].x, pyl = 200 - hl, pxr = rk[1].x, pyr = 200 - hr;
        auto opening = [&](bool pause) {
            e.xput(3, pxl - 10, pyl - 10), e.xput(3, pxr - 10, pyr - 10);
            if (pause) e.delay(b);
            e.xput(2, pxl - 20, pyl - 15), e.xput(2, pxr - 20, pyr - 15);
            if (pause) e.delay(b);
            e.xput(1, pxl - 35, pyl - 30), e.xput(1, pxr - 35, pyr - 30);
            if (pause) e.delay(b);
        };
        opening(true);
        const bool one = e.coin() == 1;
        const int bl = one ? 5 : 4, br = one ? 4 : 5;
        const int alx = pxl - 50, aly = pyl - 40, arx = pxr - 50, ary = pyr - 40;
        e.xput(bl, alx, aly), e.xput(br, arx, ary), e.delay(b);
        for (int j = 1; j <= 4; ++j) e.xput(bl, alx, aly + j), e.xput(br, arx, ary + j);
        opening(false);
        e.xput(bl, alx, aly), e.xput(br, arx, ary), e.delay(b);
        for (int j = 1; j <= 4; ++j) e.xput(bl, alx, aly + j), e.xput(br, arx, ary + j);
        e.restore();
    }
    return e.ops;
}

Ops twoShowers(Expected& e, int n, float t, float u) {
    long d = roundi(0.5f * u);
    if (t > 0.5f) d = 25;
    for (int rep = 0; rep < n; ++rep) {
        e.reseed();
        const int hl = roundi(110.0f + 25.0f * e.r()), hr = roundi(110.0f + 25.0f * e.r());
        std::vector<Expected::Rocket> rk{{145, hl, -1, 3}, {155, hr, 1, 3}};
        e.climb(rk, 175, d);
        e.cput(14, rk[0].x - 2, 183 - hl), e.cput(14, rk[1].x - 2, 183 - hr);
        const long b = 2 * d;
        const int pxl = rk[0].x, pyl = 185 - hl, pxr = rk[1].x, pyr = 185 - hr;
        e.xput(9, pxl - 10, pyl - 10), e.xput(10, pxr - 10, pyr - 10);
        e.xput(17, pxl - 20, pyl - 5), e.xput(17, pxr - 20, pyr - 5), e.delay(5 * b);
        e.xput(17, pxl - 20, pyl - 5), e.xput(17, pxr - 20, pyr - 5);
        e.xput(13, pxl - 35, pyl - 5), e.xput(13, pxr - 35, pyr - 5), e.delay(5 * b);
        if (e.coin() == 0) e.palette(0);
        const bool variantA = e.coin() == 0;
        const int pl = variantA ? 12 : 11, pr = variantA ? 11 : 12;
        const int alx = pxl - 45, aly = pyl - 9, arx = pxr - 45, ary = pyr - 9;
        auto bodies = [&] { e.xput(pl, alx, aly), e.xput(pr, arx, ary), e.xput(pr, alx, aly), e.xput(pl, arx, ary); };
        bodies();
        for (int j = 1; j <= 4; ++j) e.xput(pl, alx, aly + j), e.xput(pr, arx, ary + j);
        if (e.coin() == 0) e.palette(0);
        if (variantA) e.delay(5 * b);
        bodies();
        for (int j = 1; j <= 4; ++j) e.xput(pl, alx, aly + j), e.xput(pr, arx, ary + j), e.delay(5 * b);
        e.xput(13, pxl - 35, pyl - 5), e.xput(13, pxr - 35, pyr - 5), e.delay(5 * b);
        e.xput(9, pxl - 10, pyl - 10), e.xput(10, pxr - 10, pyr - 10);
        e.restore();
    }
    return e.ops;
}

Ops twoStars(Expected& e, int n, float t, float u) {
    const long d = roundi(5.0f * u);
    std::optional<long> climbPause;
    if (!(t > 0.5f)) climbPause = roundi(static_cast<float>(d) / 7.0f);
    for (int rep = 0; rep < n; ++rep) {
        e.reseed();
        const int hl = roundi(110.0f + 25.0f * e.r()), hr = roundi(110.0f + 25.0f * e.r());
        int cl = roundi(3.0f * e.r());
        if (cl == 0) cl = 3;
        int cr = roundi(3.0f * e.r());
        if (cr == 0) cr = 2;
        std::vector<Expected::Rocket> rk{{147, hl, -1, cl}, {157, hr, 1, cr}};
        e.climb(rk, 175, climbPause);
        e.cput(14, rk[0].x - 2, 183 - hl), e.cput(14, rk[1].x - 2, 183 - hr);
        const int pxl = rk[0].x, pyl = 180 - hl, pxr = rk[1].x, pyr = 180 - hr;
        e.xput(16, pxl - 10, pyl - 10), e.xput(16, pxr - 10, pyr - 10), e.delay(d);
        e.xput(15, pxl - 20, pyl - 17), e.xput(15, pxr - 20, pyr - 17), e.delay(d);
        const bool one = e.coin() == 1;
        const int bl = one ? 19 : 18, br = one ? 18 : 19;
        const int alx = pxl - 30, aly = pyl - 25, arx = pxr - 30, ary = pyr - 25;
        e.xput(bl, alx, aly), e.xput(br, arx, ary);
        for (int j = 1; j <= 4; ++j) e.delay(d), e.xput(bl, alx - j, aly + j), e.xput(br, arx + j, ary + j);
        e.xput(16, pxl - 10, pyl - 10), e.xput(16, pxr - 10, pyr - 10);
        e.xput(15, pxl - 20, pyl - 17), e.xput(15, pxr - 20, pyr - 17);
        e.xput(bl, alx, aly), e.xput(br, arx, ary);
        for (int j = 1; j <= 4; ++j) e.delay(d), e.xput(bl, alx - j, aly + j), e.xput(br, arx + j, ary + j);
        e.restore();
    }
    return e.ops;
}

Ops threeBursts(Expected& e, int n, float t, float u) {
    long d = roundi(u);
    if (t > 0.5f) d = 0;
    for (int rep = 0; rep < n; ++rep) {
        e.reseed();
        const int hl = roundi(110.0f + 25.0f * e.r()), hr = roundi(110.0f + 25.0f * e.r());
        const int hc = roundi(125.0f + 25.0f * e.r());
        int cl = roundi(3.0f * e.r()), cr = roundi(3.0f * e.r()), cc = roundi(3.0f * e.r());
        if (cl == 0) cl = 3;
        if (cr == 0) cr = 1;
        if (cc == 0) cc = 2;
        std::vector<Expected::Rocket> rk{{147, hl, -1, cl}, {157, hr, 1, cr}, {152, hc, 0, cc, true}};
        e.climb(rk, 175, d);
        for (auto& k : rk) e.cput(14, k.x - 2, 183 - k.h);
        int px[3], py[3];
        for (int i = 0; i < 3; ++i) px[i] = rk[i].x, py[i] = 200 - rk[i].h;
        auto opening = [&] {
            for (int i = 0; i < 3; ++i) e.xput(3, px[i] - 10, py[i] - 10);
            for (int i = 0; i < 3; ++i) e.xput(2, px[i] - 20, py[i] - (i == 2 ? 20 : 15));
            for (int i = 0; i < 3; ++i) e.xput(1, px[i] - 35, py[i] - 30);
        };
        opening();
        if (e.coin() == 1) e.palette(0);
        const bool one = e.coin() == 1;
        const int body[3] = {one ? 4 : 5, one ? 4 : 5, one ? 5 : 4};
        auto large = [&] {
            for (int k = 0; k <= 4; ++k)
                for (int i = 0; i < 3; ++i) e.xput(body[i], px[i] - 50, py[i] - 40 + k);
        };
        large();
        opening();
        large();
        e.restore();
    }
    return e.ops;
}

Ops multipleSmallBursts(Expected& e, int n, float u) {
    e.volley(u);
    const long d = roundi(2.0f * u);
    e.reseed();
    std::vector<int> x(n + 1), y(n + 1);
    for (int i = 1; i <= n; ++i) x[i] = roundi(60.0f + 180.0f * e.r()), y[i] = roundi(70.0f + 30.0f * e.r());
    for (int i = 1; i <= n; ++i) e.xput(3, x[i] - 10, y[i] - 10), e.delay(d);
    for (int i = 1; i <= n; ++i) e.xput(10, x[i] - 10, y[i] - 10), e.delay(d);
    for (int i = 1; i <= n; ++i) e.xput(3, x[i] - 10, y[i] - 10);
    for (int i = 1; i <= n; ++i) e.xput(26, x[i] - 20, y[i] - 15), e.delay(d);
    if (e.coin() == 0) e.palette(0);
    for (int i = 1; i <= n; ++i) e.xput(26, x[i] - 20, y[i] - 15), e.delay(d);
    for (int i = 1; i <= n; ++i) e.xput(10, x[i] - 10, y[i] - 10);
    e.restore();
    return e.ops;
}

Ops multipleSmallStars(Expected& e, int n, float u) {
    e.volley(u);
    const long d = roundi(2.0f * u);
    e.reseed();
    std::vector<int> x(n + 1), y(n + 1);
    for (int i = 1; i <= n; ++i) x[i] = roundi(90.0f + 140.0f * e.r()), y[i] = roundi(70.0f + 30.0f * e.r());
    for (int i = 1; i <= n; ++i) e.xput(16, x[i], y[i]);
    for (int i = 1; i <= n; ++i) e.xput(22, x[i], y[i]), e.delay(d);
    for (int i = 1; i <= n; ++i) e.xput(16, x[i], y[i]), e.xput(22, x[i], y[i]);
    for (int i = 1; i <= n; ++i) e.xput(15, x[i] - 10, y[i] - 7);
    for (int i = 1; i <= n; ++i) e.xput(20, x[i] - 10, y[i] - 7);
    if (e.coin() == 1) e.palette(0);
    for (int i = 1; i <= n; ++i)
        e.xput(15, x[i] - 10, y[i] - 7), e.delay(d), e.xput(20, x[i] - 10, y[i] - 7), e.delay(d);
    e.restore();
    return e.ops;
}

Ops multipleLargeBursts(Expected& e, int n, float t, float u) {
    e.volley(u);
    long d = t < 0.5f ? roundi(2.0f * u) : roundi(u);
    e.reseed();
    std::vector<int> x(n + 1), y(n + 1);
    for (int i = 1; i <= n; ++i) x[i] = roundi(60.0f + 200.0f * e.r()), y[i] = roundi(60.0f + 50.0f * e.r());
    for (int i = 1; i <= n; ++i) e.xput(3, x[i] - 10, y[i] - 10), e.delay(d);
    for (int i = 1; i <= n; ++i) e.xput(2, x[i] - 20, y[i] - 15), e.delay(d);
    for (int i = 1; i <= n; ++i) e.xput(1, x[i] - 35, y[i] - 30), e.delay(d);
    e.palette(roundi(2.0f * e.r()));
    if (t > 0.5f) d = 0;
    const bool one = e.coin() == 1;
    const int first = one ? 4 : 5, second = one ? 5 : 4;
    for (int i = 1; i <= n; ++i) e.xput(first, x[i] - 50, y[i] - 40);
    for (int j : {1, 3, 5})
        for (int i = 1; i <= n; ++i) e.xput(second, x[i] - 50, y[i] - 40 + j);
    e.delay(d);
    for (int i = 1; i <= n; ++i) e.xput(first, x[i] - 50, y[i] - 40);
    for (int j : {1, 3, 5}) {
        for (int i = 1; i <= n; ++i) e.xput(second, x[i] - 50, y[i] - 40 + j);
        e.delay(d);
    }
    for (int i = 1; i <= n; ++i) e.xput(1, x[i] - 35, y[i] - 30);
    for (int i = 1; i <= n; ++i) e.xput(3, x[i] - 10, y[i] - 10);
    for (int i = 1; i <= n; ++i) e.xput(2, x[i] - 20, y[i] - 15);
    e.restore();
    return e.ops;
}

Ops multipleShowers(Expected& e, int n, float t, float u) {
    e.volley(u);
    long d = roundi(2.0f * u);
    e.reseed();
    std::vector<int> x(n + 1), y(n + 1);
    for (int i = 1; i <= n; ++i) x[i] = roundi(80.0f + 160.0f * e.r()), y[i] = roundi(50.0f + 60.0f * e.r());
    for (int i = 1; i <= n; ++i) e.xput(10, x[i] - 10, y[i] - 10), e.delay(d);
    e.palette(roundi(2.0f * e.r()));
    for (int i = 1; i <= n; ++i) e.xput(2, x[i] - 20, y[i] - 15), e.delay(d);
    e.palette(roundi(2.0f * e.r()));
    for (int i = 1; i <= n; ++i) e.xput(12, x[i] - 50, y[i] - 10), e.delay(d);
    e.palette(roundi(2.0f * e.r()));
    for (int j = 1; j <= 3; ++j) {
        for (int i = 1; i <= n; ++i) e.xput(11, x[i] - 50, y[i] - 10 + j);
        e.delay(d);
    }
    if (t > 0.5f) d = 0;
    e.delay(2 * d);
    for (int i = 1; i <= n; ++i) e.xput(10, x[i] - 10, y[i] - 10);
    e.delay(2 * d);
    for (int i = 1; i <= n; ++i) e.xput(2, x[i] - 20, y[i] - 15);
    e.delay(2 * d);
    for (int i = 1; i <= n; ++i) e.xput(12, x[i] - 50, y[i] - 10);
    for (int j = 1; j <= 3; ++j) {
        for (int i = 1; i <= n; ++i) e.xput(11, x[i] - 50, y[i] - 10 + j);
        e.delay(d);
    }
    e.restore();
    return e.ops;
}

Ops flagRoutine(Expected& e, float u) {
    e.volley(u);
    const long d = roundi(2.0f * u);
    for (int s = 0; s < 20; ++s) {
        const int x = roundi(100.0f + 130.0f * e.r());
        const int y = roundi(115.0f + 15.0f * e.r());
        e.xput(e.coin() == 1 ? 21 : 22, x - 10, y - 10);
        e.delay(d);
    }
    for (int k = -38; k <= 0; ++k)
        e.xput(25, 92, 100), e.xput(23, 160, 58 - k), e.xput(25, 160, 100), e.xput(24, 96, 58 - k);
    e.cput(25, 92, 100), e.cput(23, 160, 58), e.cput(25, 160, 100), e.cput(24, 96, 58);
    e.delay(10 * d);
    for (int j = 1; j <= 5; ++j) {
        e.xput(25, 92, 100 + j), e.xput(23, 160, 58 + j), e.xput(25, 160, 100 + j), e.xput(24, 96, 58 + j);
        e.delay(3 * d);
    }
    e.line(96, 58, 160, 58, 0);
    e.delay(3 * d);
    e.restore();
    return e.ops;
}

Ops expectedOps(int tool, int n, float t, float u, double seed, std::deque<double> seeds) {
    Expected e(seed, std::move(seeds));
    const int m = std::clamp(n, 0, 50);
    switch (tool) {
    case 1:
    case 2:
    case 3:
    case 4: return singleEffect(e, tool, n, u);
    case 5: return twoBursts(e, n, t, u);
    case 6: return twoShowers(e, n, t, u);
    case 7: return twoStars(e, n, t, u);
    case 8: return threeBursts(e, n, t, u);
    case 9: return multipleSmallBursts(e, m, u);
    case 10: return multipleSmallStars(e, m, u);
    case 11: return multipleLargeBursts(e, m, t, u);
    case 12: return multipleShowers(e, m, t, u);
    case 13: return flagRoutine(e, u);
    default: return {};
    }
}

struct Case {
    int tool;
    int repeat;
    float t;  // calibration time
    float u;  // delay unit
};

// Each tool at a typical pace, and again at the calibration times its steps
// tell apart: above 0.5, exactly 0.5, below 0.5 and below 0.3.
const Case Cases[] = {
    {1, 1, 0.9f, 50},
    {1, 2, 0.25f, 800},
    {2, 1, 0.9f, 50},
    {2, 2, 0.45f, 300},
    {3, 1, 0.9f, 50},
    {3, 3, 0.65f, 150},
    {4, 1, 0.9f, 50},
    {4, 2, 0.25f, 800},
    {5, 1, 0.9f, 50},
    {5, 1, 0.5f, 200},
    {5, 1, 0.4f, 300},
    {5, 2, 0.25f, 800},
    {6, 1, 0.9f, 50},
    {6, 1, 0.5f, 200},
    {6, 2, 0.25f, 800},
    {7, 1, 0.9f, 50},
    {7, 1, 0.5f, 200},
    {7, 2, 0.35f, 400},
    {8, 1, 0.9f, 50},
    {8, 1, 0.5f, 200},
    {8, 2, 0.25f, 800},
    {9, 1, 0.9f, 50},
    {9, 20, 0.9f, 50},
    {9, 50, 0.25f, 800},
    {10, 1, 0.9f, 50},
    {10, 25, 0.9f, 50},
    {10, 7, 0.45f, 300},
    {11, 1, 0.9f, 50},
    {11, 8, 0.9f, 50},
    {11, 8, 0.5f, 200},
    {11, 8, 0.4f, 300},
    {12, 1, 0.9f, 50},
    {12, 10, 0.9f, 50},
    {12, 10, 0.5f, 200},
    {12, 10, 0.25f, 800},
    {13, 1, 0.9f, 50},
    {13, 5, 0.25f, 800},
    // Counts above the list's 50 entries are limited to 50.
    {9, 60, 0.9f, 50},
    {12, 99, 0.9f, 50},
};

TEST(EffectSequence, EveryToolPutsDelaysAndDrawsInTheOrderItsStepsGive) {
    for (const Case& c : Cases) {
        SCOPED_TRACE("tool " + std::to_string(c.tool) + " n " + std::to_string(c.repeat) + " T " + std::to_string(c.t));
        for (double seed : {1234.5, 77.0, 43211.25, 9.5, 606.0, 31000.125}) {
            EffectRig rig;
            rig.setCalibration(c.t, c.u);
            rig.runTool(c.tool, c.repeat, seed);
            const std::string trace = rig.trace();
            const Ops want = expectedOps(c.tool, c.repeat, c.t, c.u, seed, seedsOf(trace));
            const Ops got = effectOps(trace);
            ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
            for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "operation " << i;
        }
    }
}

TEST(EffectSequence, TheStarDriftsByItsLaunchColumn) {
    // x0 = round(150 + 10 r) is 150 only for the first draw below 0.05: find
    // one such seed and one with x0 > 150, and look at the drip's corners.
    Rig probe;
    double straightSeed = -1, leftSeed = -1;
    for (int s = 1; s < 5000 && (straightSeed < 0 || leftSeed < 0); ++s) {
        probe.machine->reseed(s);
        const float r = probe.machine->random();
        if (r < 0.05f && straightSeed < 0) straightSeed = s;
        if (r > 0.5f && leftSeed < 0) leftSeed = s;
    }
    ASSERT_GT(straightSeed, 0);
    for (auto [seed, drift] : {std::pair{straightSeed, 0}, std::pair{leftSeed, -1}}) {
        EffectRig rig;
        rig.runTool(4, 1, seed);
        std::vector<std::pair<int, int>> copies;  // bank 18 corners in order
        for (const Op& op : parseTrace(rig.trace()))
            if (op.words.size() == 6 && op.words[0] == "put" && op.words[3] == "18")
                copies.emplace_back(std::stoi(op.words[4]), std::stoi(op.words[5]));
        // body, copy 1, copy 2, body again, copy 1, copy 2
        ASSERT_EQ(copies.size(), 6u);
        const auto [ax, ay] = copies[0];
        for (int pass : {0, 3}) {
            EXPECT_EQ(copies[pass], std::pair(ax, ay));
            EXPECT_EQ(copies[pass + 1], std::pair(ax + drift, ay + 1));
            EXPECT_EQ(copies[pass + 2], std::pair(ax + 2 * drift, ay + 2));
        }
    }
}

}  // namespace
}  // namespace sv::test
