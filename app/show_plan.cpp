#include "app/show_plan.h"

#include "machine/machine.h"
#include "shell/sprite_bank.h"
#include "shell/steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace sv {

namespace {

// The post-show step clears the screen and goes to text mode: the scene is
// gone.
bool sceneGone(const Screen& screen) {
    return !screen.isGraphics() ||
           std::all_of(screen.pixels().begin(), screen.pixels().end(), [](auto p) { return p == 0; });
}

}  // namespace

namespace {

// The share of `now`'s bytes that differ from `before`'s, compared eight at a time.
float changedShare(std::span<const std::uint8_t> before, std::span<const std::uint8_t> now) {
    if (before.size() != now.size() || now.empty()) return 1;
    std::size_t changed = 0, words = now.size() / 8;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t a, b;
        std::memcpy(&a, before.data() + i * 8, 8);
        std::memcpy(&b, now.data() + i * 8, 8);
        changed += a != b;
    }
    return words ? static_cast<float>(changed) / static_cast<float>(words) : 1;
}

}  // namespace

void ShowPlanner::frame(std::int64_t index, const Screen& screen) {
    // Text screens blink: each of their frames counts as a new one.
    const bool same = watch_.unchanged(screen);
    float change = 0;
    if (!same) {
        change = screen.isGraphics() ? changedShare(last_, screen.pixels()) : 1;
        if (screen.isGraphics()) last_.assign(screen.pixels().begin(), screen.pixels().end());
    }
    if (static_cast<std::int64_t>(plan_.changes.size()) == index) plan_.changes.push_back(index == 0 ? 1 : change);
    if (plan_.start < 0) {
        if (state_.continuousAnswer.empty()) return;
        plan_.start = index;
        // A player's chapters start at 0: the sparkle and calibration before
        // the first routine get a chapter of their own.
        plan_.chapters.push_back({"Opening", index});
    }
    if (plan_.end >= 0) return;
    if (state_.currentRoutine != routine_) {
        routine_ = state_.currentRoutine;
        if (routine_ > 0) {
            const int tool = state_.toolNumber[static_cast<std::size_t>(routine_)];
            if (plan_.chapters.back().start == index) plan_.chapters.pop_back();
            plan_.chapters.push_back({std::to_string(tool) + " " + state_.tool(tool).name, index});
        }
    }
    if (sceneGone(screen)) {
        endBefore(index);
        return;
    }
    if (!same) lastChange_ = index;
}

void ShowPlanner::end(double seconds, const Screen& screen) {
    plan_.runFrames = frameAt(seconds, FramesPerSecond) + 1;
    // The run may end on the screen that follows the show before any frame
    // shows it (the demo's main menu): the frame of that instant goes too.
    if (plan_.start >= 0 && plan_.end < 0 && sceneGone(screen)) endBefore(frameAt(seconds, FramesPerSecond));
}

void ShowPlanner::endBefore(std::int64_t index) {
    plan_.end = std::max(plan_.start + 1, std::min(std::max(lastChange_, plan_.start) + tail_, index));
}

ShowPlan planShow(std::vector<ScriptItem> script, Files& files, const HeadlessOptions& options, double tailSeconds) {
    auto state = std::make_unique<State>();
    ShowPlanner planner(*state, std::llround(tailSeconds * RunRecorder::FramesPerSecond));
    HeadlessOptions quiet;
    quiet.clockStart = options.clockStart;
    quiet.maxSeconds = options.maxSeconds;
    quiet.recorder = &planner;
    HeadlessBackend backend(std::move(script), quiet);
    Machine machine(backend, files);
    backend.attach(machine);
    try {
        run(*state, machine);
    } catch (const ScriptEnd&) {
    } catch (const RunTimeout&) {
    } catch (const ProgramEnd&) {
    } catch (const BankMissing&) {
    }
    backend.finish();
    return planner.plan();
}

}  // namespace sv
