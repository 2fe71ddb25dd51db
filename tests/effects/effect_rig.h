// A rig for running one effect over a patterned scene with fixture pictures in
// the bank, and the trace read back as plain operations.
#pragma once

#include "effects/effects.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace sv::test {

// The scene's colour at (x, y): every colour occurs, so a put that does not
// cancel shows.
inline int sceneColour(int x, int y) { return (x * 7 + y * 13 + (x / 5) * (y / 3)) % 4; }

// A fixture picture for slot n: a pattern of all four colours in a
// rectangle that fits the slot. The flag pieces get the sizes that fit their
// places side by side.
inline void writePicture(std::span<std::uint8_t> slot, int n, int w, int h) {
    const int rowBytes = (w + 3) / 4;
    std::fill(slot.begin(), slot.end(), 0);
    slot[0] = static_cast<std::uint8_t>((2 * w) & 0xFF);
    slot[1] = static_cast<std::uint8_t>((2 * w) >> 8);
    slot[2] = static_cast<std::uint8_t>(h & 0xFF);
    slot[3] = static_cast<std::uint8_t>(h >> 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = (x + 2 * y + n) % 4;
            slot[4 + y * rowBytes + x / 4] |= static_cast<std::uint8_t>(c << (6 - 2 * (x % 4)));
        }
}

inline std::pair<int, int> pictureSize(Slot slot, int capacity) {
    if (slot == Slot::FlagUpperRight || slot == Slot::FlagUpperLeft) return {64, 42};
    if (slot == Slot::FlagLower) return {68, 42};
    const int w = 24;
    return {w, std::min(30, (capacity - 4) / 6)};
}

struct EffectRig : Rig {
    EffectRig() {
        // The effects' slots: all before the skylines' pieces.
        for (int n = 1; n < slotNumber(Slot::NewYork1); ++n) {
            auto [w, h] = pictureSize(static_cast<Slot>(n), ImageArea::capacity(n));
            writePicture(state.images.slot(n), n, w, h);
        }
        machine->graphicsMode();
        for (int y = 0; y < Screen::Height; ++y)
            for (int x = 0; x < Screen::Width; ++x) machine->screen().plot(x, y, sceneColour(x, y));
        machine->capture(0, 0, 319, 169, state.images.snapshot(), 0);
        state.routineCount = 1;
        state.currentRoutine = 1;
        setCalibration(0.9f);
    }

    void setCalibration(float t, float unit = 0) {
        state.calibrationTime = t;
        state.delayUnit = unit > 0 ? unit : (t >= 0.7f ? 45.0f / t : 150.0f);
    }

    // Runs `tool` with `repeat` from a known generator state; the trace then
    // holds only the effect's operations.
    void runTool(int tool, int repeat, double seed = 1234.5) {
        state.toolNumber[1] = static_cast<std::int16_t>(tool);
        state.repeatCount[1] = static_cast<std::int16_t>(repeat);
        machine->reseed(seed);
        traceText.str("");
        runEffect(state, *machine, tool);
    }

    bool sceneRestored() const {
        const Screen& s = machine->screen();
        for (int y = 0; y < 170; ++y)
            for (int x = 0; x < Screen::Width; ++x)
                if (s.pixel(x, y) != sceneColour(x, y)) return false;
        return true;
    }
};

// A trace line without its time.
struct Op {
    double time = 0;
    std::string text;
    std::vector<std::string> words;
};

inline std::vector<Op> parseTrace(const std::string& trace) {
    std::vector<Op> ops;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        Op op;
        std::istringstream words(line);
        words >> op.time;
        std::string w;
        while (words >> w) op.words.push_back(w);
        for (std::size_t i = 0; i < op.words.size(); ++i) op.text += (i ? " " : "") + op.words[i];
        ops.push_back(op);
    }
    return ops;
}

// The drawing, palette, delay and reseed operations of a trace, in order; the
// seed of a reseed is left out (the seeds come from the clock, see seedsOf).
inline std::vector<std::string> effectOps(const std::string& trace) {
    std::vector<std::string> out;
    for (const Op& op : parseTrace(trace)) {
        if (op.words.empty() || op.words[0] == "timer") continue;
        out.push_back(op.words[0] == "reseed" ? "reseed" : op.text);
    }
    return out;
}

// The seed of every reseed from the timer: the time of day at the timer read
// just before it (the trace's time column carries it in full).
inline std::deque<double> seedsOf(const std::string& trace, double startOfDay = timeOfDay(12, 0, 0)) {
    std::deque<double> seeds;
    double lastTimer = 0;
    for (const Op& op : parseTrace(trace)) {
        if (op.words.empty()) continue;
        if (op.words[0] == "timer") lastTimer = std::fmod(startOfDay + op.time, SecondsPerDay);
        if (op.words[0] == "reseed") seeds.push_back(lastTimer);
    }
    return seeds;
}

// XOR puts that are not matched by another at the same corner.
inline std::vector<std::string> unpairedXorPuts(const std::string& trace) {
    std::map<std::string, int> count;
    for (const Op& op : parseTrace(trace))
        if (op.words.size() == 6 && op.words[0] == "put" && op.words[1] == "xor") ++count[op.text];
    std::vector<std::string> odd;
    for (const auto& [text, n] : count)
        if (n % 2) odd.push_back(text);
    return odd;
}

}  // namespace sv::test
