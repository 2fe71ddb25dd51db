// Descriptors named by environment variables, for tests and benchmarks:
// STARVELLO_READY_FD gets a line each time the program waits for a key and
// the window shows the screen (ready for a key or a screenshot),
// STARVELLO_PRESENTS_FD one each time the window presents a frame.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace sv::window {

// Both are read before the window opens: one that is not open for writing
// then is ignored with a warning (later it could be the window system's
// connection).
inline std::optional<int> descriptorFrom(const char* variable) {
    const char* text = std::getenv(variable);
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    long fd = std::strtol(text, &end, 10);
    int mode = *end == '\0' && fd >= 0 && fd <= 1024 ? fcntl(static_cast<int>(fd), F_GETFL) : -1;
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
        std::fprintf(stderr, "starvello: %s=%s is not a descriptor open for writing; ignored\n", variable, text);
        return std::nullopt;
    }
    return static_cast<int>(fd);
}

// Writes `line` to the descriptor, if there is one; a reader that has gone
// away is not the program's concern.
inline void tell(std::optional<int> fd, std::string_view line) {
    if (!fd) return;
    [[maybe_unused]] auto written = ::write(*fd, line.data(), line.size());
}

}  // namespace sv::window
