// Fuzz target: the key-script parser accepts or refuses, never crashes.
#include "hosts/headless/key_script.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto items = sv::parseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
        for (const auto& item : items) (void)sv::keys::name(item.key);
    } catch (const sv::ScriptError& e) {
        if (e.position > size) __builtin_trap();
    }
    return 0;
}
