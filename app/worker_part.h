// A worker's part of a video export (app/video_workers.h) as one
// command-line word, and back: "video:FIRST:END:THREADS:FILE" or
// "sound:FILE".
#pragma once

#include "video/video_writer.h"

#include <optional>
#include <string>
#include <string_view>

namespace sv {

std::string partArgument(const VideoPart& part, int threads);

struct PartArgument {
    VideoPart part;
    int threads = 0;
};

// The part `text` names, or nothing when it names none.
std::optional<PartArgument> parsePartArgument(std::string_view text);

}  // namespace sv
