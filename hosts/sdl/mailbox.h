// What the program's thread and the window's thread share, under one mutex:
// keys and a close request one way, the latest screen the other way.
#pragma once

#include "machine/keys.h"
#include "machine/screen.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace sv::window {

struct Mailbox {
    std::mutex mutex;
    std::condition_variable input;  // keys or close arrived (the program waits on it)
    std::condition_variable drawn;  // a frame is on the window
    std::deque<Key> keys;
    bool close = false;
    std::optional<Screen> frame;  // the latest screen, not yet taken
    std::uint64_t submitted = 0;  // frames handed over
    std::uint64_t presented = 0;  // of those, the last one on the window
    bool stop = false;
    std::atomic<bool> hasInput{false};
};

}  // namespace sv::window
