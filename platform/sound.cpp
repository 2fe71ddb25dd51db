// Placeholder until the tone generator lands: parses nothing, plays silence.
#include "platform/sound.h"

namespace sv {

Sound::Sound() = default;
std::vector<Note> Sound::parse(std::string_view) { return {}; }
int Sound::room() const { return QueueSize - static_cast<int>(queue_.size()); }
void Sound::enqueue(std::span<const Note> notes, double now) {
    double start = queue_.empty() ? now : queue_.back().start + queue_.back().note.sound + queue_.back().note.silence;
    for (const Note& n : notes) {
        queue_.push_back({start, n});
        if (onNote) onNote(start, n);
        start += n.sound + n.silence;
    }
}
int Sound::waiting(double now) const {
    int n = 0;
    for (const Timed& t : queue_) n += t.start > now ? 1 : 0;
    return n;
}
void Sound::advance(double now) {
    while (!queue_.empty() && queue_.front().start + queue_.front().note.sound + queue_.front().note.silence <= now)
        queue_.pop_front();
}
void Sound::beep(double now) { beepStart_ = now; }
void Sound::render(std::int64_t, std::span<std::int16_t> out) {
    for (auto& s : out) s = 0;
}

}  // namespace sv
