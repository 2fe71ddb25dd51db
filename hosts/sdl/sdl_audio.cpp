/*
 * Keeps SDL's audio queue filled in step with the program's clock. Each feed measures what is
 * still queued, has planAudio decide how much silence and sound to add, and remembers where the
 * next call continues. Without a device, device_ stays 0 and feeding does nothing.
 */
#include "hosts/sdl/sdl_audio.h"

#include "hosts/sdl/quiet_stderr.h"
#include "machine/audio_feed.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace sv::window {

AudioOut::AudioOut(bool mute) {
    if (mute) return;
    std::string problem;
    {
        // Lives only in this inner block, so stderr is restored before the warning below is
        // printed.
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            problem = SDL_GetError();
        } else {
            SDL_AudioSpec want{};
            want.freq = Sound::SampleRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 480;  // 10 ms per device period
            SDL_AudioSpec have{};
            // No changes allowed: SDL converts if the hardware wants another format.
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (device_ == 0) {
                problem = SDL_GetError();
                // Undone here because the destructor returns early when device_ is 0.
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    if (device_ == 0) {
        std::fprintf(stderr, "starvello: no audio device (%s); playing without sound\n", problem.c_str());
        return;
    }
    // SDL opens a device paused; this starts playback.
    SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::feed(Sound& sound, double now) {
    if (device_ == 0) return;
    // SDL counts bytes, the plan counts samples: 960 bytes are 480 samples.
    auto queued = static_cast<std::int64_t>(SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t));
    auto clock = static_cast<std::int64_t>(std::floor(now * Sound::SampleRate));
    AudioPlan plan = planAudio(next_, queued, clock, Latency);
    if (plan.silence > 0) {
        buffer_.assign(static_cast<std::size_t>(plan.silence), 0);
        SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(std::int16_t)));
    }
    if (plan.count > 0) {
        buffer_.resize(static_cast<std::size_t>(plan.count));
        // buffer_ can be reused at once, since SDL_QueueAudio copies the data.
        sound.render(plan.from, buffer_);
        SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(std::int16_t)));
    }
    // Silence is not counted, as it uses up none of the Sound's samples.
    next_ = plan.from + plan.count;
}

}  // namespace sv::window
