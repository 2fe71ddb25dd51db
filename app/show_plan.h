// Where a --show run's show lies on the video's grid, found by running it
// once without outputs (the headless run is deterministic, and quick): the
// frame the show starts at, where each routine starts, and the frame it
// ends before. The video, its chapters and the {at S} of a script after
// the show all take their times from it.
#pragma once

#include "hosts/headless/headless.h"
#include "machine/files.h"
#include "shell/state.h"
#include "video/video_writer.h"

#include <cstdint>
#include <vector>

namespace sv {

struct ShowPlan {
    // The first frame once the last question is answered: the scene, its
    // opening sparkle starting. -1: the run ended before.
    std::int64_t start = -1;
    // The frame the video ends before: `tail` after the show's last change
    // of picture, or sooner if its screen is cleared by then. -1: the
    // run ended with the show still on.
    std::int64_t end = -1;
    // "Opening" from the start, then one per routine run: "3 Single
    // Shower", the tool's number and name.
    std::vector<VideoChapter> chapters;
    // The whole run's grid frames, up to and with the one of its end.
    std::int64_t runFrames = 0;
    // Each grid frame of the run: the share of the screen's pixels that
    // changed from the frame before (0: the same picture), for sharing the
    // video's work out among workers.
    std::vector<float> changes;
};

// Watches the program state and the screen frame by frame.
class ShowPlanner : public RunRecorder {
public:
    ShowPlanner(const State& state, std::int64_t tail) : state_(state), tail_(tail) {}
    void frame(std::int64_t index, const Screen& screen) override;
    void audio(std::span<const std::int16_t>) override {}
    bool hearsSound() const override { return false; }
    void end(double seconds, const Screen& screen) override;
    const ShowPlan& plan() const { return plan_; }

private:
    void endBefore(std::int64_t index);
    const State& state_;
    std::int64_t tail_;
    ShowPlan plan_;
    ScreenWatch watch_;
    std::vector<std::uint8_t> last_;  // the pixels of the last graphics screen seen
    int routine_ = 0;
    std::int64_t lastChange_ = -1;
};

// Runs `script` (a show's, without the user's keys) to its end and returns
// its plan. `options` gives the clock and the time limit; no output is written.
ShowPlan planShow(std::vector<ScriptItem> script, Files& files, const HeadlessOptions& options, double tailSeconds);

}  // namespace sv
