// Fuzz target: a memory-image file loaded into the image area, then every
// slot (whatever header it brings) and the raw bytes XOR- and copy-put.
#include "machine/memory_image.h"
#include "machine/screen.h"
#include "shell/state.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    sv::State state;
    if (auto payload = sv::decodeMemoryImage(file)) {
        auto area = state.images.bankArea();
        std::copy_n(payload->begin(), std::min(payload->size(), area.size()), area.begin());
    }
    sv::Screen screen;
    screen.graphicsMode();
    int x = size > 0 ? static_cast<std::int8_t>(data[0]) * 3 : 0;
    int y = size > 1 ? static_cast<std::int8_t>(data[1]) * 2 : 0;
    for (int n = 1; n <= sv::ImageArea::Slots; ++n) {
        auto img = state.images.bank(n);
        screen.putXor(x + n, y + n, img.bytes);
        screen.putCopy(x - n, y - n, img.bytes);
    }
    std::span<const std::uint8_t> raw(data, size);
    screen.putXor(x, y, raw);
    screen.putCopy(y, x, raw);
    return 0;
}
