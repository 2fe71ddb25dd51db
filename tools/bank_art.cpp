// The sprite bank's pictures. Each is drawn on colour 0 so that XOR shows it
// over the sky, centred where the effects put its centre: a burst image whose
// corner goes at (px - 50, py - 40) has its centre at (50, 40). Partners use
// different pixels and different colours, so that XOR-ing them together gives
// a richer picture (1 XOR 2 = 3) instead of holes.
//
// Everything here is deterministic: the random numbers come from a small
// generator of our own, seeded per picture.
#include "tools/bank_art.h"

#include "machine/font.h"
#include "shell/bank.h"
#include "shell/state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace sv::art {

namespace {

constexpr double Pi = std::numbers::pi;
// A pixel of the 320 x 200 screen is 1.2 times as tall as it is wide: a round
// burst is 1.2 times wider in pixels than it is tall.
constexpr double Aspect = 1.2;

int px(double v) { return static_cast<int>(std::floor(v + 0.5)); }

class Rng {
public:
    explicit Rng(std::uint32_t seed) : s_(seed ? seed : 1) {}
    double next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<double>(s_ >> 8) * (1.0 / 16777216.0);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
    bool chance(double p) { return next() < p; }

private:
    std::uint32_t s_;
};

// --- brushes

// A spark never dims a white pixel already there.
void spark(Picture& p, int x, int y, int c) {
    if (p.at(x, y) != 3) p.set(x, y, c);
}

// A white point with short arms: a spark tip, or a star's glint. Longer
// vertical arms are a pixel shorter, as the pixels are taller than wide.
void glint(Picture& p, int x, int y, int arm, int armColour) {
    for (int k = 1; k <= arm; ++k) {
        spark(p, x - k, y, armColour);
        spark(p, x + k, y, armColour);
        if (k < arm || arm == 1) {
            spark(p, x, y - k, armColour);
            spark(p, x, y + k, armColour);
        }
    }
    p.set(x, y, 3);
}

void line(Picture& p, int x0, int y0, int x1, int y1, int c) {
    walkLine(x0, y0, x1, y1, [&](int x, int y) { p.set(x, y, c); });
}

void fill(Picture& p, int x0, int y0, int x1, int y1, int c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) p.set(x, y, c);
}

// --- fireworks

struct Rays {
    int count = 12;
    double phase = 0;       // in ray steps: 0.5 puts the rays between another set's
    double rx = 30;         // reach, pixels across
    double ry = 25;         // reach, rows
    double inner = 0.2;     // where the trails start, as a fraction of the reach
    double droop = 0;       // rows the tips sag at full reach
    int trail = 1;          // trail colour; the heads are white
    double density = 0.3;   // chance of a trail dot at the inner end (1 at the head)
    int tipArm = 1;         // arm of the glint at each tip; 0 for a single point
    double shortest = 0.8;  // rays reach between this and 1
    int embers = 0;         // rows below each tip that a falling ember may reach
    std::uint32_t seed = 1;
};

// Rays of sparks from (cx, cy): dotted trails that thicken outward into a
// white head with a glint.
void rays(Picture& p, double cx, double cy, const Rays& r) {
    Rng rng(r.seed);
    for (int i = 0; i < r.count; ++i) {
        double a = 2 * Pi * (i + r.phase + rng.range(-0.15, 0.15)) / r.count;
        double len = rng.range(r.shortest, 1.0);
        int steps = static_cast<int>(len * std::max(r.rx, r.ry) * 1.6) + 2;
        int hx = 0, hy = 0;
        for (int k = 0; k <= steps; ++k) {
            double f = static_cast<double>(k) / steps;
            double s = r.inner + (len - r.inner) * f;
            int x = px(cx + std::cos(a) * s * r.rx);
            int y = px(cy + std::sin(a) * s * r.ry + r.droop * s * s);
            hx = x;
            hy = y;
            if (f < 0.78) {
                if (rng.chance(r.density + (1 - r.density) * f * f)) spark(p, x, y, r.trail);
            } else if (f < 0.9) {
                spark(p, x, y, r.trail);
            } else {
                p.set(x, y, 3);
            }
        }
        if (r.tipArm > 0) glint(p, hx, hy, r.tipArm, r.trail);
        for (int d = 3; d <= r.embers; d += 3)
            if (rng.chance(0.55)) spark(p, hx + (rng.chance(0.5) ? 0 : (i % 2 ? 1 : -1)), hy + d, r.trail);
    }
}

// A solid glowing ellipse with a speckled rim.
void core(Picture& p, double cx, double cy, double rx, double ry, int c, std::uint32_t seed) {
    Rng rng(seed);
    int x0 = px(cx - 2 * rx), x1 = px(cx + 2 * rx), y0 = px(cy - 2 * ry), y1 = px(cy + 2 * ry);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            double dx = (x - cx) / rx, dy = (y - cy) / ry;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d <= 1.0)
                p.set(x, y, c);
            else if (d <= 2.0 && rng.chance(0.45 * (2.0 - d)))
                spark(p, x, y, c);
        }
    }
}

// Loose glitter scattered inside an ellipse.
void glitter(Picture& p, double cx, double cy, double rx, double ry, int count, int c, std::uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        double a = rng.range(0, 2 * Pi), d = std::sqrt(rng.next());
        spark(p, px(cx + std::cos(a) * d * rx), px(cy + std::sin(a) * d * ry), c);
    }
}

struct Willow {
    int strands = 14;
    double phase = 0;   // in strand steps: 0.5 puts the strands between another set's
    double reach = 40;  // pixels the widest strand travels sideways
    double rise = 8;    // rows the highest strand climbs above the point
    double drop = 45;   // rows the longest strand hangs below the point
    double age = 1.0;   // how far the strands have fallen: an opening is younger
    int trail = 1;
    double density = 0.6;  // chance of a trail dot (the burnt end near the point has fewer)
    std::uint32_t seed = 1;
};

// Sparks thrown out in every direction that slow in the air and fall, so that
// each trail arcs over and hangs like a willow's branch, with a white head.
// The paths are worked out with drag and gravity, then fitted to the box.
void willow(Picture& p, double ox, double oy, const Willow& w) {
    Rng rng(w.seed);
    constexpr int Steps = 40;
    const int steps = std::max(4, px(Steps * w.age));
    std::vector<std::vector<std::array<double, 2>>> paths;
    double left = 1e-9, right = 1e-9, up = 1e-9, down = 1e-9;
    for (int i = 0; i < w.strands; ++i) {
        double a = 2 * Pi * (i + w.phase + rng.range(-0.2, 0.2)) / w.strands - Pi / 2;
        double speed = rng.range(0.8, 1.0);
        double vx = std::cos(a) * speed, vy = std::sin(a) * speed / Aspect, x = 0, y = 0;
        std::vector<std::array<double, 2>> path{{0, 0}};
        for (int k = 0; k < steps; ++k) {
            x += vx;
            y += vy;
            vx *= 0.9;
            vy = vy * 0.9 + 0.022;
            path.push_back({x, y});
            left = std::max(left, -x);
            right = std::max(right, x);
            up = std::max(up, -y);
            down = std::max(down, y);
        }
        paths.push_back(std::move(path));
    }
    double sx = w.reach / std::max(left, right), su = w.rise / up, sd = w.drop / down;
    for (const auto& path : paths) {
        int lx = 1 << 20, ly = 0;
        const int n = static_cast<int>(path.size()) - 1;
        for (int k = 0; k < n; ++k) {
            for (int sub = 0; sub < 8; ++sub) {
                double f = (k + sub / 8.0) / n;
                const auto& a = path[static_cast<std::size_t>(k)];
                const auto& b = path[static_cast<std::size_t>(k + 1)];
                double x = a[0] + (b[0] - a[0]) * sub / 8.0, y = a[1] + (b[1] - a[1]) * sub / 8.0;
                int ix = px(ox + x * sx), iy = px(oy + y * (y < 0 ? su : sd));
                if (ix == lx && iy == ly) continue;
                lx = ix;
                ly = iy;
                if (f < 0.1) continue;  // burnt out next to the point
                if (f > 0.92)
                    p.set(ix, iy, 3);
                else if (rng.chance(w.density * (0.5 + 0.6 * f)))
                    spark(p, ix, iy, w.trail);
            }
        }
        if (rng.chance(0.5)) spark(p, lx, ly + 2, 3);
    }
}

// A crisp star: a white centre and thin glints along the axes (or the
// diagonals), bright near the centre and breaking into points further out.
void starGlints(Picture& p, int cx, int cy, int from, int len, bool diagonal, int colour) {
    static constexpr std::array<std::array<int, 2>, 4> Axes = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    static constexpr std::array<std::array<int, 2>, 4> Diagonals = {{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}};
    for (const auto& d : diagonal ? Diagonals : Axes) {
        // Vertical arms are shorter in pixels so that they look as long, and
        // a diagonal step covers 1.4 pixels.
        double scale = diagonal ? 1.4 : d[0] == 0 ? Aspect : 1.0;
        int start = std::max(1, px(from / scale)), n = px(len / scale);
        for (int k = start; k <= n; ++k) {
            double f = static_cast<double>(k) / n;
            // Solid and white near the centre, then coloured, then points.
            if (f > 0.7 && (n - k) % 2 == 1) continue;
            spark(p, cx + d[0] * k, cy + d[1] * k, f < 0.35 ? 3 : colour);
        }
    }
}

// Small star points around a centre, each a white point with a glint.
void starRing(Picture& p, double cx, double cy, int count, double phase, double rx, double ry, int arm, int colour) {
    for (int i = 0; i < count; ++i) {
        double a = 2 * Pi * (i + phase) / count;
        glint(p, px(cx + std::cos(a) * rx), px(cy + std::sin(a) * ry), arm, colour);
    }
}

// --- the pictures

Picture burstStage3() {  // widest opening, centre (35, 30)
    Picture p(71, 61);
    rays(p, 35, 30,
         {.count = 18,
          .phase = 0.25,
          .rx = 33,
          .ry = 27,
          .inner = 0.45,
          .droop = 2,
          .trail = 2,
          .density = 0.2,
          .tipArm = 1,
          .shortest = 0.85,
          .seed = 101});
    glitter(p, 35, 30, 20, 16, 14, 1, 102);
    return p;
}

Picture burstStage2() {  // opening, centre (20, 15)
    Picture p(41, 31);
    rays(p, 20, 15,
         {.count = 12,
          .phase = 0,
          .rx = 18,
          .ry = 14,
          .inner = 0.3,
          .droop = 1,
          .trail = 1,
          .density = 0.35,
          .tipArm = 1,
          .shortest = 0.85,
          .seed = 201});
    return p;
}

Picture burstStage1() {  // bud, centre (10, 10)
    Picture p(21, 21);
    core(p, 10, 10, 2.4, 2.0, 3, 301);
    rays(p, 10, 10,
         {.count = 8,
          .phase = 0.5,
          .rx = 8,
          .ry = 7,
          .inner = 0.45,
          .trail = 2,
          .density = 0.6,
          .tipArm = 0,
          .shortest = 0.8,
          .seed = 302});
    return p;
}

Picture largeBody(bool b) {  // centre (50, 40)
    Picture p(101, 88);      // the rows below the burst hold the sag and the falling embers
    int c = b ? 2 : 1;
    core(p, 50, 40, 3.6, 3.0, c, b ? 402 : 401);
    rays(p, 50, 40,
         {.count = 16,
          .phase = b ? 0.5 : 0.0,
          .rx = 46,
          .ry = 35,
          .inner = 0.12,
          .droop = 5,
          .trail = c,
          .density = 0.25,
          .tipArm = 1,
          .shortest = 0.86,
          .embers = 6,
          .seed = b ? 404u : 403u});
    rays(p, 50, 40,
         {.count = 16,
          .phase = b ? 0.0 : 0.5,
          .rx = 30,
          .ry = 23,
          .inner = 0.3,
          .droop = 2,
          .trail = c,
          .density = 0.2,
          .tipArm = 0,
          .shortest = 0.8,
          .seed = b ? 406u : 405u});
    glitter(p, 50, 40, 40, 31, 40, c, b ? 408 : 407);
    return p;
}

Picture smallBody(bool b) {  // centre (40, 35)
    Picture p(81, 76);
    int c = b ? 2 : 1;
    core(p, 40, 35, 3.0, 2.5, c, b ? 602 : 601);
    rays(p, 40, 35,
         {.count = 12,
          .phase = b ? 0.5 : 0.0,
          .rx = 36,
          .ry = 29,
          .inner = 0.15,
          .droop = 4,
          .trail = c,
          .density = 0.3,
          .tipArm = 1,
          .shortest = 0.85,
          .embers = 6,
          .seed = b ? 604u : 603u});
    glitter(p, 40, 35, 28, 22, 26, c, b ? 606 : 605);
    return p;
}

Picture sparkleDot() {  // copy-put 700 times over the sky: small, mostly lit
    Picture p(3, 3);
    p.set(1, 0, 1);
    p.set(0, 1, 1);
    p.set(2, 1, 1);
    p.set(1, 2, 1);
    p.set(1, 1, 3);
    return p;
}

Picture showerSpark(bool right) {  // centre (10, 10)
    Picture p(21, 21);
    int c = right ? 2 : 1;
    rays(p, 10, 10,
         {.count = right ? 8 : 6,
          .phase = right ? 0.5 : 0.25,
          .rx = 9,
          .ry = 8,
          .inner = 0.2,
          .trail = c,
          .density = 0.7,
          .tipArm = 0,
          .shortest = 0.75,
          .seed = right ? 1002u : 902u});
    p.set(10, 10, 3);
    return p;
}

Picture showerBody(bool b) {  // point (45, 10), hanging down
    Picture p(91, 60);
    willow(p, 45, 10,
           {.strands = 18,
            .phase = b ? 0.5 : 0.0,
            .reach = 43,
            .rise = 8,
            .drop = 46,
            .trail = b ? 2 : 1,
            .seed = b ? 1202u : 1102u});
    return p;
}

Picture showerStage2() {  // point (35, 5)
    Picture p(71, 33);
    willow(p, 35, 5, {.strands = 12, .reach = 34, .rise = 4, .drop = 26, .age = 0.55, .trail = 2, .seed = 1302});
    return p;
}

Picture showerStage1() {  // point (20, 5)
    Picture p(41, 27);
    willow(p, 20, 5,
           {.strands = 10,
            .phase = 0.5,
            .reach = 19,
            .rise = 4,
            .drop = 20,
            .age = 0.3,
            .trail = 1,
            .density = 0.6,
            .seed = 1702});
    return p;
}

Picture apexCap() {
    // Copy-put over the rocket head, which is left lit at (5, 5) or (2, 1)
    // of the cap: a black patch that puts it out and lets the opening show.
    return Picture(7, 7);
}

Picture starStage2() {  // centre (20, 17); also the first image of an opened small star
    Picture p(41, 35);
    starGlints(p, 20, 17, 2, 17, true, 1);
    starRing(p, 20, 17, 4, 0.0, 13, 11, 1, 1);
    return p;
}

Picture starStage1() {  // the small star, centre (10, 10)
    Picture p(21, 21);
    starGlints(p, 10, 10, 1, 6, false, 1);
    p.set(10, 10, 3);
    return p;
}

Picture starBody(bool b) {  // centre (30, 25)
    Picture p(61, 51);
    if (!b) {
        starGlints(p, 30, 25, 8, 29, false, 1);
        starRing(p, 30, 25, 8, 0.5, 22, 18, 2, 1);
    } else {
        starGlints(p, 30, 25, 18, 32, true, 2);
        starRing(p, 30, 25, 8, 0.5, 13, 11, 1, 2);
        starRing(p, 30, 25, 4, 0.0, 27, 22, 1, 2);
    }
    return p;
}

Picture smallStarOpened() {  // second image of the opened small star, centre (20, 17)
    Picture p(41, 35);
    starGlints(p, 20, 17, 3, 19, false, 2);
    starRing(p, 20, 17, 8, 0.5, 9, 8, 0, 2);
    return p;
}

Picture sparkle() {  // first kind, centre (10, 10): a little cluster of glints
    Picture p(21, 21);
    Rng rng(2102);
    static constexpr std::array<std::array<int, 2>, 6> At = {{{0, 0}, {-6, -4}, {5, -5}, {7, 3}, {-4, 5}, {1, 8}}};
    for (const auto& a : At) glint(p, 10 + a[0], 10 + a[1], rng.chance(0.5) ? 1 : 2, rng.chance(0.5) ? 1 : 2);
    return p;
}

Picture twinkle() {  // second kind; laid over the small star, centre (10, 10)
    Picture p(21, 21);
    starGlints(p, 10, 10, 2, 5, true, 2);
    for (int k : {-9, 9}) {
        p.set(10 + k, 10, 2);
        p.set(10, 10 + px(k / Aspect), 2);
    }
    return p;
}

Picture smallBloom() {  // centre (20, 15); its centre stays dark over the spark beneath
    Picture p(41, 31);
    rays(p, 20, 15,
         {.count = 10,
          .phase = 0.25,
          .rx = 18,
          .ry = 14,
          .inner = 0.3,
          .droop = 1.5,
          .trail = 2,
          .density = 0.35,
          .tipArm = 1,
          .shortest = 0.85,
          .seed = 2602});
    return p;
}

// --- the flag, put in four pieces at the corners in shell/bank.h: upper left,
// upper right, and the lower piece twice, left and right. Thirteen stripes of
// six rows with a gentle wave whose period is the step between the lower
// piece's two places, so that the same lower piece joins up at both.

constexpr bank::Corner UpperLeft = bank::FlagUpperLeftCorner, UpperRight = bank::FlagUpperRightCorner;
constexpr bank::Corner LowerLeft = bank::FlagLowerLeftCorner, LowerRight = bank::FlagLowerRightCorner;
constexpr int FlagTop = UpperLeft.y, FlagLowerTop = LowerLeft.y, StripeRows = 6;
constexpr int CantonWidth = UpperRight.x - UpperLeft.x;
constexpr double WavePeriod = LowerRight.x - LowerLeft.x;

int flagWave(int x) { return px(1.0 + std::sin(2 * Pi * (x - LowerLeft.x) / WavePeriod)); }

// Fifty stars in nine rows of six and five, each a small cross that rides
// the wave where its centre is.
bool flagStar(int x, int y) {
    for (int row = 0; row < 9; ++row) {
        bool six = row % 2 == 0;
        for (int k = 0; k < (six ? 6 : 5); ++k) {
            int sx = UpperLeft.x + px(static_cast<double>(CantonWidth) * (2 * k + (six ? 1 : 2)) / 12.0);
            int sy = FlagTop + flagWave(sx) + 3 + px(row * 4.4);
            if ((x == sx && std::abs(y - sy) <= 1) || (y == sy && std::abs(x - sx) <= 1)) return true;
        }
    }
    return false;
}

int flagColour(int x, int y, bool canton) {
    int w = flagWave(x);
    int stripe = (y - FlagTop - w);
    if (stripe < 0 || stripe >= 13 * StripeRows) return 0;
    if (canton && x >= UpperLeft.x && x < UpperRight.x && y < FlagLowerTop) return flagStar(x, y) ? 3 : 1;
    return (stripe / StripeRows) % 2 == 0 ? 2 : 3;
}

Picture flagPiece(int left, int top, int width, int height, bool canton) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.set(x, y, flagColour(left + x, top + y, canton));
    return p;
}

// --- skylines: each city is drawn whole on a 320 x 40 strip (rows 160-199),
// and each piece is the strip's rectangle at the piece's corner (shell/bank.h)
// of the size below. Only those rectangles reach the screen, so everything is
// drawn inside them; the columns of the launch (about 142-163) stay clear
// above row 185.

constexpr int StripTop = 160;

struct Size {
    int w, h;
};

constexpr std::array<Size, 5> NycSizes = {{{76, 40}, {48, 20}, {72, 8}, {32, 40}, {63, 30}}};
constexpr std::array<Size, 5> SfSizes = {{{84, 40}, {52, 15}, {76, 25}, {12, 40}, {82, 12}}};

constexpr int Outline = 1;

int windowColour(Rng& rng) {
    double r = rng.next();
    return r < 0.62 ? 3 : r < 0.86 ? 2 : 1;
}

// A block with its outline, cleared inside (it stands in front of what was
// drawn before), with a grid of windows, some lit.
void building(Picture& p, Rng& rng, int x0, int x1, int top, double lit = 0.4, int bottom = 39) {
    fill(p, x0, top, x1, bottom, 0);
    line(p, x0, top, x1, top, Outline);
    line(p, x0, top, x0, bottom, Outline);
    line(p, x1, top, x1, bottom, Outline);
    for (int y = top + 2; y <= bottom - 1; y += 2)
        for (int x = x0 + 2; x <= x1 - 2; x += 2)
            if (rng.chance(lit)) p.set(x, y, windowColour(rng));
}

// A stepped tower: (width, top) tiers from the widest up, then a mast.
void tower(Picture& p, Rng& rng, int centre, std::span<const std::array<int, 2>> tiers, int mastTop, int mastLight) {
    // Each tier stands on the roof of the one below it: a setback.
    int base = 39;
    for (const auto& t : tiers) {
        int half = t[0] / 2;
        building(p, rng, centre - half, centre - half + t[0] - 1, t[1], 0.5, base);
        base = t[1];
    }
    int top = tiers.back()[1];
    int mid = centre - 1 + (tiers.back()[0] % 2);
    line(p, mid, mastTop, mid, top - 1, 3);
    p.set(mid, mastTop, mastLight);
}

Picture newYork() {
    Picture s(320, 40);
    Rng rng(2701);
    // Piece 1: midtown, with the Chrysler Building's crown and spire.
    building(s, rng, 0, 10, 17);
    building(s, rng, 8, 18, 11);
    building(s, rng, 17, 27, 21);
    building(s, rng, 25, 33, 15);
    {
        // Chrysler: a slim shaft, then a crown of shrinking lit arches, then the spire.
        building(s, rng, 35, 43, 12, 0.55);
        for (int k = 0; k < 4; ++k) {
            int y = 11 - 2 * k, x0 = 35 + k, x1 = 43 - k;
            fill(s, x0, y - 1, x1, y, 0);
            line(s, x0, y - 1, x0, y, Outline);
            line(s, x1, y - 1, x1, y, Outline);
            for (int x = x0 + 1; x < x1; x += 2) s.set(x, y, 3);
            s.set(x0, y - 1, 3);
            s.set(x1, y - 1, 3);
        }
        line(s, 39, 0, 39, 3, 3);
    }
    building(s, rng, 45, 54, 14);
    building(s, rng, 52, 61, 23);
    building(s, rng, 59, 68, 18);
    building(s, rng, 66, 75, 25);
    // Piece 2: low blocks.
    building(s, rng, 86, 96, 26);
    building(s, rng, 94, 105, 21);
    building(s, rng, 103, 113, 28);
    building(s, rng, 111, 123, 22);
    building(s, rng, 121, 133, 25);
    // Piece 3: warehouses and piers on the waterfront, clear of the launch.
    building(s, rng, 150, 166, 34, 0.5);
    building(s, rng, 165, 181, 32, 0.5);
    building(s, rng, 180, 196, 35, 0.5);
    building(s, rng, 195, 209, 33, 0.5);
    building(s, rng, 208, 221, 34, 0.5);
    // Piece 4: the Empire State Building between two blocks.
    building(s, rng, 225, 232, 27);
    building(s, rng, 249, 256, 25);
    static constexpr std::array<std::array<int, 2>, 4> Empire = {{{18, 24}, {14, 16}, {10, 10}, {6, 6}}};
    tower(s, rng, 241, Empire, 0, 2);
    fill(s, 239, 3, 242, 5, 0);
    line(s, 239, 3, 242, 3, 3);
    line(s, 239, 3, 239, 5, Outline);
    line(s, 242, 3, 242, 5, Outline);
    // Piece 5: towers, one with a slanted roof.
    building(s, rng, 257, 266, 20);
    building(s, rng, 264, 273, 14);
    {
        building(s, rng, 274, 283, 16, 0.5);
        for (int k = 0; k <= 9; ++k) {
            int y = 16 - k / 2 - (k == 9 ? 1 : 0);
            fill(s, 274 + k, y, 274 + k, 15, 0);
            s.set(274 + k, y, 3);
        }
    }
    building(s, rng, 283, 292, 12);
    building(s, rng, 291, 301, 21);
    building(s, rng, 300, 310, 15);
    building(s, rng, 309, 319, 24);
    return s;
}

Picture sanFrancisco() {
    Picture s(320, 40);
    Rng rng(3201);
    // Piece 1: Telegraph Hill with Coit Tower, then the downtown towers.
    for (int x = 0; x <= 24; ++x) {
        int y = px(24 + 10 * std::pow((x - 9) / 15.0, 2));
        s.set(x, y, Outline);
        for (int yy = y + 3; yy <= 38; yy += 3)
            if (x % 2 == 0 && rng.chance(0.35)) s.set(x, yy, windowColour(rng));
    }
    fill(s, 8, 13, 11, 23, 0);
    line(s, 8, 14, 8, 23, Outline);
    line(s, 11, 14, 11, 23, Outline);
    line(s, 7, 13, 12, 13, 3);
    for (int y = 15; y <= 21; y += 2) s.set(10, y, 3);
    building(s, rng, 22, 30, 18);
    building(s, rng, 28, 37, 11);
    {
        // The tall dark tower, its bays in lit columns.
        building(s, rng, 38, 47, 2, 0.0);
        for (int x = 40; x <= 45; x += 2)
            for (int y = 4; y <= 38; y += 2)
                if (rng.chance(0.45)) s.set(x, y, windowColour(rng));
    }
    building(s, rng, 46, 55, 15);
    building(s, rng, 54, 61, 7);
    line(s, 57, 3, 57, 6, 3);
    s.set(57, 3, 2);
    building(s, rng, 60, 70, 17);
    building(s, rng, 68, 76, 21);
    building(s, rng, 75, 83, 26);
    // Piece 2: the Ferry Building with its clock tower.
    building(s, rng, 84, 90, 31);
    building(s, rng, 90, 127, 33, 0.6);
    {
        fill(s, 105, 26, 110, 33, 0);
        line(s, 105, 27, 105, 33, Outline);
        line(s, 110, 27, 110, 33, Outline);
        line(s, 106, 26, 109, 26, Outline);
        line(s, 107, 25, 108, 25, 3);
        s.set(107, 29, 3);
        s.set(108, 29, 3);
    }
    building(s, rng, 126, 132, 30);
    // Piece 3: the bridge; its deck at row 188 crosses the launch low enough.
    {
        constexpr int Deck = 28;
        constexpr int T1 = 176, T2 = 204, TowerTop = 15;
        line(s, 140, Deck, 215, Deck, Outline);
        for (int x = 141; x <= 215; x += 3) s.set(x, Deck - 1 + (x % 2), (x / 3) % 3 == 0 ? 2 : 3);
        for (int x : {146, 158}) line(s, x, Deck + 1, x, 39, Outline);
        for (int t : {T1, T2}) {
            line(s, t, TowerTop, t, 39, Outline);
            line(s, t + 2, TowerTop, t + 2, 39, Outline);
            for (int y : {TowerTop, TowerTop + 5, TowerTop + 10}) line(s, t, y, t + 2, y, Outline);
            s.set(t + 1, TowerTop - 1, 2);
        }
        auto cable = [&](int xa, int ya, int xb, int yb, double sag) {
            for (int x = xa; x <= xb; ++x) {
                double f = static_cast<double>(x - xa) / (xb - xa);
                int y = px(ya + (yb - ya) * f + sag * 4 * f * (1 - f));
                s.set(x, y, 3);
                if (x % 3 == 0)
                    for (int yy = y + 1; yy < Deck; ++yy) s.set(x, yy, Outline);
            }
        };
        cable(T1 + 3, TowerTop, T2 - 1, TowerTop, 11);
        cable(164, Deck - 1, T1 - 1, TowerTop, 4);
        cable(T2 + 3, TowerTop, 215, Deck - 3, 4);
    }
    // Piece 4: the pyramid.
    {
        line(s, 287, 0, 287, 5, 3);
        s.set(287, 0, 2);
        for (int y = 5; y <= 39; ++y) {
            double half = 0.5 + (y - 5) * 5.5 / 34.0;
            int x0 = px(287.5 - half), x1 = px(287.5 + half) - 1;
            s.set(x0, y, Outline);
            s.set(x1, y, Outline);
            if (y % 2 == 0)
                for (int x = x0 + 2; x <= x1 - 2; x += 2)
                    if (rng.chance(0.5)) s.set(x, y, windowColour(rng));
        }
    }
    // Piece 5: a row of painted ladies with gabled roofs, in front of the
    // pyramid's foot.
    for (int x = 238; x < 320; x += 9) {
        int top = 32 + (x / 9) % 3;
        fill(s, x, top - 4, x + 8, 39, 0);
        for (int k = 1; k <= 3; ++k) fill(s, x + 4 - k + 1, top - 4 + k, x + 4 + k - 1, top - 4 + k, 0);
        for (int k = 0; k <= 4; ++k) {
            s.set(x + 4 - k, top - 4 + k, Outline);
            s.set(x + 4 + k, top - 4 + k, Outline);
        }
        line(s, x, top, x, 39, Outline);
        line(s, x + 8, top, x + 8, 39, Outline);
        for (int y = top + 2; y <= 38; y += 3) {
            for (int wx : {x + 2, x + 3, x + 5, x + 6})
                if (rng.chance(0.55)) s.set(wx, y, windowColour(rng));
        }
    }
    return s;
}

Picture crop(const Picture& strip, bank::Corner corner, Size size) {
    Picture p(size.w, size.h);
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) p.set(x, y, strip.at(corner.x + x, corner.y - StripTop + y));
    return p;
}

}  // namespace

Picture slotPicture(int slot) {
    switch (static_cast<Slot>(slot)) {
    case Slot::Opening3: return burstStage3();
    case Slot::Opening2: return burstStage2();
    case Slot::Opening1: return burstStage1();
    case Slot::LargeA: return largeBody(false);
    case Slot::LargeB: return largeBody(true);
    case Slot::SmallA: return smallBody(false);
    case Slot::SmallB: return smallBody(true);
    case Slot::SparkleDot: return sparkleDot();
    case Slot::LeftSpark: return showerSpark(false);
    case Slot::RightSpark: return showerSpark(true);
    case Slot::ShowerA: return showerBody(false);
    case Slot::ShowerB: return showerBody(true);
    case Slot::ShowerOpening2: return showerStage2();
    case Slot::ApexCap: return apexCap();
    case Slot::StarOpening2: return starStage2();
    case Slot::StarOpening1: return starStage1();
    case Slot::ShowerOpening1: return showerStage1();
    case Slot::StarA: return starBody(false);
    case Slot::StarB: return starBody(true);
    case Slot::SmallStarOpen: return smallStarOpened();
    case Slot::Sparkle1: return sparkle();
    case Slot::Sparkle2: return twinkle();
    case Slot::FlagUpperRight: return flagPiece(UpperRight.x, UpperRight.y, 68, 42, true);
    case Slot::FlagUpperLeft: return flagPiece(UpperLeft.x, UpperLeft.y, CantonWidth, 42, true);
    case Slot::FlagLower: return flagPiece(LowerRight.x, LowerRight.y, 68, 40, false);
    case Slot::SmallBloom: return smallBloom();
    default: break;
    }
    const int nyc = slot - slotNumber(Slot::NewYork1), sf = slot - slotNumber(Slot::SanFrancisco1);
    if (nyc >= 0 && nyc < 5)
        return crop(newYork(), bank::NewYorkCorners[static_cast<std::size_t>(nyc)],
                    NycSizes[static_cast<std::size_t>(nyc)]);
    if (sf >= 0 && sf < 5)
        return crop(sanFrancisco(), bank::SanFranciscoCorners[static_cast<std::size_t>(sf)],
                    SfSizes[static_cast<std::size_t>(sf)]);
    throw std::out_of_range("no picture for slot " + std::to_string(slot));
}

std::vector<std::uint8_t> encode(const Picture& picture) {
    int rowBytes = (picture.width + 3) / 4;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(imageBytes(picture.width, picture.height)), 0);
    int bits = picture.width * 2;
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(picture.height & 0xFF);
    out[3] = static_cast<std::uint8_t>(picture.height >> 8);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out[static_cast<std::size_t>(4 + y * rowBytes + x / 4)] |=
                static_cast<std::uint8_t>(picture.at(x, y) << (6 - 2 * (x % 4)));
    return out;
}

Picture decode(std::span<const std::uint8_t> image) {
    ImageHeader h = readImageHeader(image);
    if (h.widthPixels <= 0 || h.height <= 0) return {};
    Picture p(h.widthPixels, h.height);
    int rowBytes = (h.widthPixels + 3) / 4;
    for (int y = 0; y < h.height; ++y) {
        for (int x = 0; x < h.widthPixels; ++x) {
            std::size_t at = static_cast<std::size_t>(4 + y * rowBytes + x / 4);
            if (at < image.size()) p.set(x, y, (image[at] >> (6 - 2 * (x % 4))) & 3);
        }
    }
    return p;
}

std::vector<std::uint8_t> buildBank() {
    std::vector<std::uint8_t> bank(ImageArea::BankBytes, 0);
    for (int slot = 1; slot < slotNumber(Slot::UserSkyline); ++slot) {
        std::vector<std::uint8_t> image = encode(slotPicture(slot));
        if (static_cast<int>(image.size()) > ImageArea::capacity(slot))
            throw std::length_error("the picture of slot " + std::to_string(slot) + " does not fit its slot");
        std::copy(image.begin(), image.end(), bank.begin() + ImageArea::offset(slot));
    }
    return bank;
}

// --- the contact sheet

namespace {

constexpr std::uint32_t Frame = 0x303030, Label = 0xAAAAAA, Sheet = 0x000000;

class Canvas {
public:
    Canvas(int w, int h) : image_{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), Sheet)} {}
    void set(int x, int y, std::uint32_t rgb) {
        if (x >= 0 && y >= 0 && x < image_.width && y < image_.height)
            image_.pixels[static_cast<std::size_t>(y * image_.width + x)] = rgb;
    }
    void text(int x, int y, const std::string& s, int scale) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const Glyph& g = glyph(static_cast<std::uint8_t>(s[i]));
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (g[static_cast<std::size_t>(r)] & (0x80 >> c))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                set(x + (static_cast<int>(i) * 8 + c) * scale + dx, y + r * scale + dy, Label);
        }
    }
    // The picture enlarged, framed so that black pictures show their size.
    void picture(int x, int y, const Picture& p, int palette, int scale) {
        for (int i = -1; i <= p.width * scale; ++i) {
            set(x + i, y - 1, Frame);
            set(x + i, y + p.height * scale, Frame);
        }
        for (int j = -1; j <= p.height * scale; ++j) {
            set(x - 1, y + j, Frame);
            set(x + p.width * scale, y + j, Frame);
        }
        for (int py = 0; py < p.height; ++py)
            for (int pxl = 0; pxl < p.width; ++pxl) {
                std::uint32_t rgb = graphicsRgb(palette, 0, p.at(pxl, py));
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) set(x + pxl * scale + dx, y + py * scale + dy, rgb);
            }
    }
    RgbImage take() { return std::move(image_); }

private:
    RgbImage image_;
};

Picture overlay(const Picture& a, const Picture& b, int bx = 0, int by = 0) {
    Picture p(std::max(a.width, bx + b.width), std::max(a.height, by + b.height));
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) p.set(x, y, a.at(x, y));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) p.set(bx + x, by + y, p.at(bx + x, by + y) ^ b.at(x, y));
    return p;
}

void copyInto(Picture& dest, const Picture& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) dest.set(x0 + x, y0 + y, src.at(x, y));
}

struct Cell {
    std::string label;
    Picture picture;
    int scale = 4;
};

}  // namespace

RgbImage contactSheet(std::span<const std::uint8_t> bank) {
    constexpr int Slots = slotNumber(Slot::UserSkyline) - 1;  // those in the bank file
    std::vector<Picture> slots(Slots + 1);
    for (int slot = 1; slot <= Slots; ++slot)
        slots[static_cast<std::size_t>(slot)] = decode(bank.subspan(
            static_cast<std::size_t>(ImageArea::offset(slot)), static_cast<std::size_t>(ImageArea::capacity(slot))));
    auto at = [&](int n) -> const Picture& { return slots[static_cast<std::size_t>(n)]; };

    std::vector<Cell> cells;
    for (int slot = 1; slot <= Slots; ++slot) cells.push_back({std::to_string(slot), at(slot)});
    for (auto [a, b] : std::array<std::array<int, 2>, 6>{{{4, 5}, {6, 7}, {11, 12}, {18, 19}, {15, 20}, {16, 22}}})
        cells.push_back({std::to_string(a) + "^" + std::to_string(b), overlay(at(a), at(b))});
    // The opening stacked (as two bursts show it), the star stacked.
    cells.push_back({"3^2^1", overlay(overlay(at(1), at(2), 15, 15), at(3), 25, 20)});
    cells.push_back({"16^15^18^19", overlay(overlay(overlay(at(18), at(19)), at(15), 10, 8), at(16), 20, 15)});
    {
        Picture flag(140, 84);  // screen (90, 56) onward
        auto piece = [&](Slot s, sv::bank::Corner c) { copyInto(flag, at(slotNumber(s)), c.x - 90, c.y - 56); };
        piece(Slot::FlagLower, LowerLeft);
        piece(Slot::FlagUpperRight, UpperRight);
        piece(Slot::FlagLower, LowerRight);
        piece(Slot::FlagUpperLeft, UpperLeft);
        cells.push_back({"flag", flag});
    }
    {
        Picture nyc(320, 40), sf(320, 40);
        for (std::size_t i = 0; i < 5; ++i) {
            const int n = static_cast<int>(i);
            const sv::bank::Corner nycAt = sv::bank::NewYorkCorners[i], sfAt = sv::bank::SanFranciscoCorners[i];
            copyInto(nyc, at(slotNumber(Slot::NewYork1) + n), nycAt.x, nycAt.y - StripTop);
            copyInto(sf, at(slotNumber(Slot::SanFrancisco1) + n), sfAt.x, sfAt.y - StripTop);
        }
        cells.push_back({"New York City", nyc, 2});
        cells.push_back({"San Francisco", sf, 2});
    }

    // Flow the cells into rows: the picture in palette 1, then in palette 0.
    constexpr int SheetWidth = 1760, Gap = 24, LabelHeight = 20;
    struct Placed {
        const Cell* cell;
        int x, y;
    };
    std::vector<Placed> placed;
    int x = Gap, y = Gap, rowHeight = 0;
    for (const Cell& c : cells) {
        int w = 2 * c.picture.width * c.scale + Gap / 2, h = LabelHeight + c.picture.height * c.scale;
        if (x + w + Gap > SheetWidth && x > Gap) {
            x = Gap;
            y += rowHeight + Gap;
            rowHeight = 0;
        }
        placed.push_back({&c, x, y});
        x += w + Gap;
        rowHeight = std::max(rowHeight, h);
    }
    Canvas canvas(SheetWidth, y + rowHeight + Gap);
    for (const Placed& p : placed) {
        const Cell& c = *p.cell;
        canvas.text(p.x, p.y, c.label, 2);
        canvas.picture(p.x, p.y + LabelHeight, c.picture, 1, c.scale);
        canvas.picture(p.x + c.picture.width * c.scale + Gap / 2, p.y + LabelHeight, c.picture, 0, c.scale);
    }
    return canvas.take();
}

}  // namespace sv::art
