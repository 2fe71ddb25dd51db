// The progress line of an export on a terminal: virtual seconds recorded,
// frames, speed as a multiple of real time (measured from the video's first
// frame) and, when the video's length is known and a few seconds of it are
// made, the time left at that speed. One line, rewritten in place a few
// times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sv {

class ExportProgress {
public:
    // `expectedSeconds`: the run's virtual length when known, else 0.
    // Writes nothing unless `out` is a terminal.
    ExportProgress(std::FILE* out, double expectedSeconds);
    ~ExportProgress();
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    // The run's length as now known (the shorter of the two that are not 0).
    void expect(double seconds, double limit);
    void update(double seconds, std::int64_t frames);
    // Ends the line (the last figures stay on screen).
    void done();

    // Seconds of video made before the time left is estimated.
    static constexpr double EstimateAfter = 5;
    // The line's text, for `seconds` recorded in `elapsed` real seconds.
    static std::string line(double seconds, std::int64_t frames, double elapsed, double expectedSeconds);

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* out_;
    double expected_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point shown_{};
    double seconds_ = 0;
    std::int64_t frames_ = 0;
    bool active_ = false;
    bool started_ = false;
    bool written_ = false;
};

}  // namespace sv
