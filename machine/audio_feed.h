// How much sound to hand an audio device at each feed (the window's and the
// browser's). Pure: no device of its own.
//
// The device queue is a delay line of about `latency` samples: each feed
// renders the samples of the time that has passed (sample index = seconds on
// the program's clock x rate), so every note and beep the program started is
// complete, and the listener hears it `latency` later. The first feed fills
// the delay line with silence. When the queue is about to run dry later (the
// program stalled, or the device's clock runs faster than ours) a little is
// rendered ahead of the clock rather than leave a gap, and only past that is
// silence padded in. When too much is queued (a long stall, or a device clock
// slower than ours) the oldest unrendered samples are skipped so the sound
// never drifts behind the picture.
#pragma once

#include <algorithm>
#include <cstdint>

namespace sv {

struct AudioPlan {
    std::int64_t silence = 0;  // samples of silence to queue first
    std::int64_t from = 0;     // first sample index to render
    std::int64_t count = 0;    // samples to render from there
};

// `next`: the first index not yet rendered; `queued`: samples still waiting
// in the device; `clock`: the index of the present moment. Afterwards the
// first index not yet rendered is from + count (skipped samples stay skipped).
inline AudioPlan planAudio(std::int64_t next, std::int64_t queued, std::int64_t clock, std::int64_t latency) {
    AudioPlan plan;
    plan.from = next;
    std::int64_t end = std::max(clock, next);
    std::int64_t backlog = end - next;
    if (queued + backlog > 3 * latency) {
        // Keep only what brings the queue back to the wanted delay.
        std::int64_t keep = std::max<std::int64_t>(0, latency - queued);
        plan.from = end - std::min(backlog, keep);
        backlog = end - plan.from;
    }
    // Small feeds cost more than they bring; wait for a few milliseconds' worth
    // unless the queue is getting short.
    if (queued + backlog >= latency / 2 && backlog < latency / 8) return plan;
    bool first = next == 0 && queued == 0;
    if (first || queued + backlog < latency / 2) {
        std::int64_t want = std::max<std::int64_t>(0, latency - queued - backlog);
        if (!first) {
            std::int64_t lead = std::min(want, std::max<std::int64_t>(0, latency / 2 - (end - clock)));
            backlog += lead;
            want -= lead;
        }
        plan.silence = want;
    }
    plan.count = backlog;
    return plan;
}

}  // namespace sv
