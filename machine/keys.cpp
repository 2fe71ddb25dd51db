/*
 * Turns a key into its script and trace name, and folds letter keys to lower case; no state is
 * kept.
 */
#include "machine/keys.h"

#include "machine/cp437.h"

namespace sv {

std::string keys::name(const Key& k) {
    if (isExtended(k)) {
        int code = static_cast<unsigned char>(k[1]);
        switch (code) {
        case Up: return "{up}";
        case Down: return "{down}";
        case Left: return "{left}";
        case Right: return "{right}";
        case F11: return "{f11}";
        case F12: return "{f12}";
        case Home: return "{home}";
        case End: return "{end}";
        case PgUp: return "{pgup}";
        case PgDn: return "{pgdn}";
        case Ins: return "{ins}";
        case Del: return "{del}";
        default:
            // F1 to F10 have consecutive codes, so 65 gives 65 - 59 + 1, "{f7}"; F11 and F12 lie
            // outside the run.
            if (code >= F1 && code <= F10) return "{f" + std::to_string(code - F1 + 1) + "}";
            return "{ext " + std::to_string(code) + "}";
        }
    }
    // Stops an empty key before k[0] is examined.
    if (k.size() != 1) return "{?}";
    switch (k[0]) {
    case Esc: return "{esc}";
    case Enter: return "{enter}";
    case Backspace: return "{bs}";
    case Tab: return "{tab}";
    case ' ': return "{space}";
    case '{': return "{{}";
    default: break;
    }
    // Unsigned, because where char is signed, codes from 128 up would be negative and pass as
    // control codes.
    auto c = static_cast<unsigned char>(k[0]);
    if (c < 32 || c == 127) return "{ctrl " + std::to_string(c) + "}";
    if (c >= 128) return cp437ToUtf8(k);  // as a script types it
    return k;
}

std::string lowerKey(std::string_view key) {
    std::string k(key);
    // The length test spares extended keys: Up is (0, 72), and 72 is also 'H'.
    if (k.size() == 1 && k[0] >= 'A' && k[0] <= 'Z') k[0] = static_cast<char>(k[0] + 32);
    return k;
}

}  // namespace sv
