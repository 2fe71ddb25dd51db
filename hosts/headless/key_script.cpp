// The key-script language of headless runs.
#include "hosts/headless/key_script.h"

#include "hosts/headless/option_numbers.h"
#include "machine/cp437.h"

#include <cctype>
#include <map>

namespace sv {

// The message counts positions from 1 for the reader, while `position` keeps the 0-based offset: a
// fault at offset 0 reads "position 1".
ScriptError::ScriptError(std::size_t pos, const std::string& what)
    : std::runtime_error("key script, position " + std::to_string(pos + 1) + ": " + what), position(pos) {}

namespace {

// Built once, on the first call. The names are lower case because parseKeyScript lowers a token's
// word before looking it up here; an entry with a capital would not be found.
const std::map<std::string, Key>& namedKeys() {
    static const std::map<std::string, Key> named = [] {
        std::map<std::string, Key> m{{"enter", Key(1, keys::Enter)},
                                     {"esc", Key(1, keys::Esc)},
                                     {"bs", Key(1, keys::Backspace)},
                                     {"tab", Key(1, keys::Tab)},
                                     {"space", " "},
                                     {"{", "{"},
                                     {"up", keys::extended(keys::Up)},
                                     {"down", keys::extended(keys::Down)},
                                     {"left", keys::extended(keys::Left)},
                                     {"right", keys::extended(keys::Right)},
                                     {"home", keys::extended(keys::Home)},
                                     {"end", keys::extended(keys::End)},
                                     {"pgup", keys::extended(keys::PgUp)},
                                     {"pgdn", keys::extended(keys::PgDn)},
                                     {"ins", keys::extended(keys::Ins)},
                                     {"del", keys::extended(keys::Del)},
                                     {"f11", keys::extended(keys::F11)},
                                     {"f12", keys::extended(keys::F12)}};
        // Relies on the codes of F1 to F10 being consecutive: "f3" becomes keys::F1 + 2. F11 and
        // F12 are outside that run and have their own entries above.
        for (int i = 1; i <= 10; ++i) m["f" + std::to_string(i)] = keys::extended(keys::F1 + i - 1);
        return m;
    }();
    return named;
}

// `pos` is the offset of the token's '{', so the error points at the whole token. A timing without
// a number, such as {at}, fails here too, since parseSeconds refuses empty text.
double seconds(std::string_view text, std::size_t pos) {
    auto v = parseSeconds(text);
    if (!v) throw ScriptError(pos, "expected a number of seconds up to 10000000, got \"" + std::string(text) + "\"");
    return *v;
}

}  // namespace

// One pass from left to right. A timing token produces no item; it is held in `timing` and `when`
// until the next key or shot takes it. So "{after 2}ab" gives a with After and 2 seconds, then b
// with Asap and 0.
std::vector<ScriptItem> parseKeyScript(std::string_view script) {
    std::vector<ScriptItem> items;
    ScriptItem::Timing timing = ScriptItem::Timing::Asap;
    double when = 0;
    std::size_t timingAt = 0;
    bool timed = false;
    // Resetting after each item is what limits a timing to a single key or shot.
    auto add = [&](ScriptItem item) {
        item.timing = timing;
        item.seconds = when;
        items.push_back(std::move(item));
        timing = ScriptItem::Timing::Asap;
        when = 0;
        timed = false;
    };
    for (std::size_t i = 0; i < script.size();) {
        char c = script[i];
        if (c == '}') throw ScriptError(i, "a '}' with no '{' before it (type a brace as {{})");
        if (c != '{') {
            // Skipped without touching a held timing, so "{at 5}", a line break and "x" still
            // times the x.
            if (c == '\n' || c == '\r') {  // line breaks in script files are layout
                ++i;
                continue;
            }
            if (static_cast<unsigned char>(c) >= 0x80) {
                // Beyond ASCII the script is UTF-8, typed as the window types
                // text: one code-page-437 key per character, and none for a
                // malformed sequence or a character the screen cannot show.
                const Cp437Char typed = firstCp437Char(script.substr(i));
                // A character without a key adds no item, so a held timing passes on to the next
                // one.
                if (typed.byte) add({ScriptItem::Kind::Press, Key(1, static_cast<char>(*typed.byte)), {}});
                i += typed.length;
                continue;
            }
            add({ScriptItem::Kind::Press, Key(1, c), {}});
            ++i;
            continue;
        }
        // "{{}" is a brace; otherwise a token up to the next '}'.
        if (script.substr(i, 3) == "{{}") {
            add({ScriptItem::Kind::Press, "{", {}});
            i += 3;
            continue;
        }
        std::size_t close = script.find('}', i);
        if (close == std::string_view::npos) throw ScriptError(i, "a '{' that is never closed");
        std::string_view token = script.substr(i + 1, close - i - 1);
        // Splits at the first space only: a shot's name may contain further spaces. Without a
        // space, substr takes the whole token as the word.
        std::size_t space = token.find(' ');
        std::string word(token.substr(0, space));
        std::string_view arg = space == std::string_view::npos ? std::string_view{} : token.substr(space + 1);
        // Only the word is lowered; the argument keeps its case, so {SHOT Title} dumps as "Title".
        // The cast matters because tolower is undefined for negative char values.
        for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (word == "after" || word == "at") {
            if (timed) throw ScriptError(i, "two timings in a row");
            timing = word == "at" ? ScriptItem::Timing::At : ScriptItem::Timing::After;
            when = seconds(arg, i);
            timed = true;
            // Kept for the check after the loop, which by then has no token to point at.
            timingAt = i;
        } else if (word == "shot") {
            // A slash or ".." is refused so that the name cannot lead out of the dump folder.
            if (arg.empty() || arg.find('/') != std::string_view::npos || arg.find("..") != std::string_view::npos)
                throw ScriptError(i, "a shot needs a plain file name");
            add({ScriptItem::Kind::Shot, {}, std::string(arg)});
        } else if (auto it = namedKeys().find(word); it != namedKeys().end() && arg.empty()) {
            // Reached only with an empty argument: {enter 2} falls through to the error below.
            add({ScriptItem::Kind::Press, it->second, {}});
        } else {
            throw ScriptError(i, "unknown key or token {" + std::string(token) + "}");
        }
        i = close + 1;
    }
    // A timing still held at the end of the script has nothing to apply to.
    if (timed) throw ScriptError(timingAt, "a timing with no key or shot after it");
    return items;
}

}  // namespace sv
