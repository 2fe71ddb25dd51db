#include "video/export_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace sv {

ExportProgress::ExportProgress(std::FILE* out, double expectedSeconds)
    : out_(out), expected_(expectedSeconds), active_(out && isatty(fileno(out))) {}

ExportProgress::~ExportProgress() { done(); }

std::string ExportProgress::line(double seconds, std::int64_t frames, double elapsed, double expectedSeconds) {
    char text[160];
    double speed = elapsed > 0 ? seconds / elapsed : 0;
    int n = std::snprintf(text, sizeof text, "video: %.1f s recorded, %lld frames, %.1fx real time", seconds,
                          static_cast<long long>(frames), speed);
    std::string out(text, static_cast<std::size_t>(std::max(n, 0)));
    // The rate of the first seconds says little about the rest: the time
    // left waits until a few seconds of video are made.
    if (expectedSeconds > 0 && speed > 0 && seconds >= EstimateAfter && seconds < expectedSeconds) {
        long left = std::lround(std::ceil((expectedSeconds - seconds) / speed));
        std::snprintf(text, sizeof text, ", about %ld s left", left);
        out += text;
    }
    return out;
}

void ExportProgress::expect(double seconds, double limit) {
    expected_ = seconds > 0 && limit > 0 ? std::min(seconds, limit) : std::max(seconds, limit);
}

void ExportProgress::update(double seconds, std::int64_t frames) {
    seconds_ = seconds;
    frames_ = frames;
    if (!active_) return;
    auto now = Clock::now();
    // The rate is the video's own, from its first frame: the run up to the
    // show and the set-up before it do not count.
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    if (written_ && now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    // \r back to the start, \033[K clears what a longer line left behind.
    std::fprintf(out_, "\r%s\033[K", line(seconds, frames, elapsed, expected_).c_str());
    std::fflush(out_);
    written_ = true;
}

void ExportProgress::done() {
    if (!active_ || !written_) return;
    double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    std::fprintf(out_, "\r%s\033[K\n", line(seconds_, frames_, elapsed, 0).c_str());
    std::fflush(out_);
    written_ = false;
}

}  // namespace sv
