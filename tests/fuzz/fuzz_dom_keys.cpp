// Fuzz target: the browser's key names to the program's keys. Any text gives
// a key or none, never a crash; a key is one character, or NUL and a code
// for the keys beyond the character set, and has a name.
#include "hosts/web/dom_keys.h"
#include "machine/keys.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto key = sv::web::keyFromDom(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!key) return 0;
    if (!(key->size() == 1 || sv::keys::isExtended(*key))) __builtin_trap();
    if (key->size() == 1 && (*key)[0] == '\0') __builtin_trap();
    if (sv::keys::name(*key).empty()) __builtin_trap();
    return 0;
}
