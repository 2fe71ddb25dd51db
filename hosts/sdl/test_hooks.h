// Descriptors named by environment variables, for tests and benchmarks:
// STARVELLO_READY_FD gets a line each time the program waits for a key and
// the window shows the screen (ready for a key or a screenshot),
// STARVELLO_PRESENTS_FD one each time the window presents a frame.
// Whoever reads them is no concern of the program's: a reader that has gone
// or never reads neither ends nor stalls it, and lines it has no room for
// are dropped.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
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
    // A write to a pipe whose reader has gone fails (EPIPE) instead of
    // ending the program; one to a full pipe fails (EAGAIN) instead of
    // waiting.
    std::signal(SIGPIPE, SIG_IGN);
    fcntl(static_cast<int>(fd), F_SETFL, mode | O_NONBLOCK);
    return static_cast<int>(fd);
}

// Writes `line` to the descriptor, if there is one. A line of up to
// PIPE_BUF bytes goes into a pipe whole or not at all.
inline void tell(std::optional<int> fd, std::string_view line) {
    if (!fd) return;
    [[maybe_unused]] auto written = ::write(*fd, line.data(), line.size());
}

}  // namespace sv::window
