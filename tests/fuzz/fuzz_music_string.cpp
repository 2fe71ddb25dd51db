// Fuzz target: the music-string interpreter takes any text, string after
// string with the state carried over, and gives only playable notes.
#include "machine/sound.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sv::Sound sound;
    double now = 0;
    // Split at '|' so the carried state (tempo, octave, length) is exercised too.
    while (true) {
        std::size_t bar = text.find('|');
        std::vector<sv::Note> notes = sound.parse(text.substr(0, bar));
        if (notes.size() > text.size() + 1) __builtin_trap();
        for (const sv::Note& n : notes) {
            if (!std::isfinite(n.frequency) || !std::isfinite(n.sound) || !std::isfinite(n.silence) ||
                n.frequency < 0 || n.frequency > 30000 || n.sound < 0 || n.silence < 0 || n.sound + n.silence > 60)
                __builtin_trap();
        }
        std::size_t room = static_cast<std::size_t>(std::max(0, sound.room()));
        sound.enqueue(std::span(notes).first(std::min(notes.size(), room)), now);
        std::vector<std::int16_t> samples(480);
        sound.render(static_cast<std::int64_t>(now * sv::Sound::SampleRate), samples);
        now += 0.01;
        sound.advance(now);
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    return 0;
}
