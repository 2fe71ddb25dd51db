// The window backend: a real window, the keyboard, the audio device.
// This header does not include SDL; only the sources in this folder do.
#pragma once

#include "machine/machine.h"

#include <memory>
#include <string>

namespace sv {

struct WindowOptions {
    bool fullscreen = false;
    bool mute = false;
};

// The backend, or nullptr with `error` set when no window can be opened
// (for instance, no display).
std::unique_ptr<Backend> makeWindowBackend(const WindowOptions& options, std::string& error);

}  // namespace sv
