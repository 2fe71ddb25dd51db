// Placeholder until the window backend lands.
#include "platform/sdl/sdl_backend.h"

namespace sv {

std::unique_ptr<Backend> makeWindowBackend(const WindowOptions&, std::string& error) {
    error = "the window backend is not built yet; use --headless";
    return nullptr;
}

}  // namespace sv
