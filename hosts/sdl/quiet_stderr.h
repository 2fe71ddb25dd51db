// Holds the libraries' own chatter on stderr while they probe for devices.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace sv::window {

// Holds the libraries' own chatter on stderr (the sound and display
// libraries print several lines while probing for a device that is not
// there) so that a missing device gets one clear line of ours instead.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace sv::window
