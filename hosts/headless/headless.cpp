#include "hosts/headless/headless.h"

#include "hosts/headless/dump.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace sv {

struct HeadlessBackend::AudioOut {
    std::string path;
    SNDFILE* file = nullptr;
    std::vector<std::int16_t> pending;
    ~AudioOut() {
        if (!file) return;
        flush();
        sf_close(file);
    }
    // False when the samples could not all be written.
    bool flush() {
        bool ok = !file || pending.empty() ||
                  sf_write_short(file, pending.data(), static_cast<sf_count_t>(pending.size())) ==
                      static_cast<sf_count_t>(pending.size());
        pending.clear();
        return ok;
    }
    [[noreturn]] void fail() const { throw OutputError("cannot write the sound " + path + ": " + sf_strerror(file)); }
};

bool wavMayPassFourGiB(double seconds) {
    constexpr double Room = 4294967295.0 - 4096;  // a header's 32-bit sizes, less a margin for its chunks
    return (std::ceil(seconds * Sound::SampleRate) + 1) * 2 > Room;
}

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> script, HeadlessOptions options)
    : script_(std::move(script)), options_(std::move(options)) {}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::attach(Machine& machine) {
    machine_ = &machine;
    if (!options_.notesFile.empty()) {
        notes_.open(options_.notesFile, std::ios::binary | std::ios::trunc);
        if (!notes_) throw OutputError("cannot write the notes " + options_.notesFile + ": " + std::strerror(errno));
        machine.sound().onNote = [this](double start, const Note& n) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.6f %.3f %.6f %.6f\n", start, n.frequency, n.sound, n.silence);
            notes_ << buf;
            if (!notes_) throw OutputError("cannot write the notes " + options_.notesFile);
        };
    }
    if (!options_.audioFile.empty() || options_.recorder) audio_ = std::make_unique<AudioOut>();
    if (!options_.audioFile.empty()) {
        bool rf64 = wavMayPassFourGiB(options_.maxSeconds);
        SF_INFO info{};
        info.samplerate = Sound::SampleRate;
        info.channels = 1;
        info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
        audio_->path = options_.audioFile;
        audio_->file = sf_open(options_.audioFile.c_str(), SFM_WRITE, &info);
        if (!audio_->file) audio_->fail();
        if (rf64) sf_command(audio_->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    }
}

void HeadlessBackend::finish() {
    if (machine_) feedAudio(machine_->sound());
    if (audio_ && audio_->file) {
        if (!audio_->flush()) audio_->fail();
        if (sf_close(std::exchange(audio_->file, nullptr)) != 0)
            throw OutputError("cannot write the sound " + audio_->path);
    }
    audio_.reset();
    if (notes_.is_open()) {
        notes_.close();
        if (notes_.fail()) throw OutputError("cannot write the notes " + options_.notesFile);
    }
    if (options_.recorder && machine_) options_.recorder->end(clock_, machine_->screen());
}

double HeadlessBackend::availableAt(const ScriptItem& item) const {
    double t = lastKeyRead_;
    switch (item.timing) {
    case ScriptItem::Timing::Asap: break;
    case ScriptItem::Timing::After: t = lastKeyRead_ + item.seconds; break;
    case ScriptItem::Timing::At: t = item.seconds; break;
    case ScriptItem::Timing::Waited:
        t = waitingSince_ < 0 ? std::numeric_limits<double>::infinity() : waitingSince_ + item.seconds;
        break;
    }
    return std::max(t, lastItemDone_);
}

void HeadlessBackend::takeShot(const std::string& name) {
    if (machine_ && !writeDump(machine_->screen(), options_.outDir, name))
        throw OutputError("cannot write the shot " + name + " into " +
                          (options_.outDir.empty() ? "." : options_.outDir));
    lastItemDone_ = clock_;
    ++next_;
}

void HeadlessBackend::advanceTo(double t) {
    if (options_.interrupted && *options_.interrupted) throw RunInterrupted{};
    if (t <= clock_) return;
    // Timed shots are taken the moment the clock reaches them.
    while (next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::Shot &&
           script_[next_].timing != ScriptItem::Timing::Asap && availableAt(script_[next_]) <= t) {
        clock_ = std::max(clock_, availableAt(script_[next_]));
        takeShot(script_[next_].shot);
    }
    // The screen does not change while the clock moves: every grid instant
    // up to t sees it as it stands now.
    if (options_.recorder && machine_)
        for (; static_cast<double>(nextFrame_) / RunRecorder::FramesPerSecond <= t; ++nextFrame_)
            options_.recorder->frame(nextFrame_, machine_->screen());
    clock_ = t;
    if (clock_ > options_.maxSeconds) throw RunTimeout{};
}

void HeadlessBackend::sleepUntil(double t) { advanceTo(t); }

void HeadlessBackend::pump(Machine& machine) {
    while (next_ < script_.size()) {
        const ScriptItem& item = script_[next_];
        double t = availableAt(item);
        if (item.kind == ScriptItem::Kind::Shot) {
            if (item.timing == ScriptItem::Timing::Asap || t > clock_) return;
            takeShot(item.shot);
            continue;
        }
        if (keyInFlight_ || t > clock_) return;
        std::size_t before = machine.keysBuffered();
        Key key = item.key;
        ++next_;
        lastItemDone_ = clock_;
        machine.pushKey(key);
        if (machine.keysBuffered() > before)
            keyInFlight_ = true;
        else {
            lastKeyRead_ = clock_;  // taken by an event (F1) or dropped: the next key may follow
            waitingSince_ = -1;
        }
        return;
    }
}

void HeadlessBackend::feedAudio(Sound& sound) {
    if (!audio_ || (!audio_->file && !options_.recorder)) return;
    auto target = static_cast<std::int64_t>(std::llround(clock_ * Sound::SampleRate));
    while (samplesRendered_ < target) {
        std::int64_t n = std::min<std::int64_t>(target - samplesRendered_, 4096);
        std::size_t at = audio_->pending.size();
        audio_->pending.resize(at + static_cast<std::size_t>(n));
        auto chunk = std::span(audio_->pending).subspan(at);
        sound.render(samplesRendered_, chunk);
        if (options_.recorder) options_.recorder->audio(chunk);
        samplesRendered_ += n;
        if (audio_->pending.size() >= 1 << 16 && !audio_->flush()) audio_->fail();
    }
}

void HeadlessBackend::keyRequested(Machine& machine, bool waiting) {
    while (!keyInFlight_ && next_ < script_.size() && script_[next_].kind == ScriptItem::Kind::Shot &&
           script_[next_].timing == ScriptItem::Timing::Asap)
        takeShot(script_[next_].shot);
    if (waiting && waitingSince_ < 0 && !keyInFlight_) waitingSince_ = clock_;
    if (waiting && scriptDone() && machine.keysBuffered() == 0 && !keyInFlight_) {
        if (options_.finalShot && !writeDump(machine.screen(), options_.outDir, "final"))
            throw OutputError("cannot write the shot final into " + options_.outDir);
        throw ScriptEnd{};
    }
}

void HeadlessBackend::keyRead(Machine&, const Key&) {
    keyInFlight_ = false;
    lastKeyRead_ = clock_;
    waitingSince_ = -1;
}

void HeadlessBackend::idle(Machine&) {
    double target = clock_ + 0.01;
    if (next_ < script_.size()) target = std::min(target, std::max(availableAt(script_[next_]), clock_ + 1e-6));
    advanceTo(target);
}

}  // namespace sv
