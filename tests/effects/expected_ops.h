// The operations an effect should perform, written out step by step from its
// description, drawing the same random numbers from a second generator.
#pragma once

#include "tests/effects/effect_rig.h"

#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sv::test {

class Expected {
public:
    Expected(double seed, std::deque<double> timerSeeds) : seeds_(std::move(timerSeeds)) { rng_.machine->reseed(seed); }

    float r() { return rng_.machine->random(); }
    int coin() { return roundi(r()); }
    void reseed() {
        ops.push_back("reseed");
        if (!seeds_.empty()) {
            rng_.machine->reseed(seeds_.front());
            seeds_.pop_front();
        }
    }
    void xput(int bank, int x, int y) { put("xor", bank, x, y); }
    void cput(int bank, int x, int y) { put("copy", bank, x, y); }
    void delay(long n) {
        if (n > 0) ops.push_back("delay " + std::to_string(n));
    }
    void plot(int x, int y, int c) {
        ops.push_back("plot " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c));
    }
    void line(int x1, int y1, int x2, int y2, int c) {
        ops.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                      std::to_string(y2) + " " + std::to_string(c));
    }
    void palette(int p) { ops.push_back("palette 0 " + std::to_string(p)); }
    void restore() {
        palette(1);
        ops.push_back("put copy snapshot 0 0");
    }

    struct Rocket {
        int x0, h, s, c;
        bool straight = false;
        int x = 0;
    };
    // The climb as described: for each row, the rockets in order, then the pause.
    void climb(std::vector<Rocket>& rockets, double radius, std::optional<long> pause) {
        int top = 0;
        for (auto& k : rockets) {
            k.x = k.x0;
            top = std::max(top, k.h);
        }
        for (int h = 1; h <= top; ++h) {
            for (auto& k : rockets) {
                if (k.h < h) continue;
                const int d = static_cast<int>(std::lround(std::sqrt(radius * radius - double(h) * h)));
                const int xp = k.x;
                k.x = k.x0 + k.s * (static_cast<int>(radius) - d);
                plot(xp, 185 - h, 0);
                if (!k.straight) plot(k.x, 185 - h, k.c);
                plot(k.x, 184 - h, k.c);
                plot(k.x, 185 - h, 0);
            }
            if (pause) delay(*pause);
        }
    }

    void volley(float unit) {
        const long hop = roundi(2.5f * unit);
        for (int s = 0; s < 15; ++s) {
            const int x = roundi(145.0f + 15.0f * r());
            const int t = roundi(40.0f + 30.0f * r());
            int c = roundi(3.0f * r());
            if (c == 0) c = 1;
            for (int h = 1; h <= t; h += 5) {
                line(x, 184 - h, x, 179 - h, c);
                delay(hop);
                line(x, 184 - h, x, 179 - h, 0);
            }
        }
    }

    std::vector<std::string> ops;

private:
    void put(const char* mode, int bank, int x, int y) {
        ops.push_back(std::string("put ") + mode + " bank " + std::to_string(bank) + " " + std::to_string(x) + " " +
                      std::to_string(y));
    }

    Rig rng_;
    std::deque<double> seeds_;
};

}  // namespace sv::test
