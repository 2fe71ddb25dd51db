#include "hosts/headless/headless.h"

#include "hosts/headless/dump.h"

#include <unistd.h>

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
    OutputFile file;  // not open: sound only for the recorder
    bool room = false;
    std::uint64_t written = 0;  // samples
    std::vector<std::int16_t> pending;
    std::string bytes;
    // False when the samples could not all be written.
    bool flush() {
        if (!file.isOpen() || pending.empty()) {
            pending.clear();
            return true;
        }
        bytes.resize(pending.size() * 2);
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const auto v = static_cast<std::uint16_t>(pending[i]);
            bytes[i * 2] = static_cast<char>(v & 0xff);
            bytes[i * 2 + 1] = static_cast<char>(v >> 8);
        }
        written += pending.size();
        pending.clear();
        return file.write(bytes);
    }
    // Writes the header again with the sizes now known (a pipe has no way
    // back to it and keeps the first) and puts the file in place. Returns
    // an empty string, or why not.
    std::string close() {
        if (!flush() || !file.flush()) {
            const std::string why = file.error();
            file.discard();
            return why;
        }
        const std::string header = wavHeader(written, room);
        if (pwrite(file.fd(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) &&
            !(file.inPlace() && errno == ESPIPE)) {
            const std::string why = std::strerror(errno);
            file.discard();
            return why;
        }
        return file.finish();
    }
    // A run cut short by a failure elsewhere keeps the sound up to then.
    ~AudioOut() {
        if (file.isOpen()) close();
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw OutputError("cannot write the sound " + path + ": " + why);
    }
    [[noreturn]] void fail() const { fail(file.error()); }
};

bool wavMayPassFourGiB(double seconds) {
    constexpr double Room = 4294967295.0 - 4096;  // a header's 32-bit sizes, less a margin for its chunks
    return (std::ceil(seconds * Sound::SampleRate) + 1) * 2 > Room;
}

std::string wavHeader(std::uint64_t samples, bool room) {
    std::string h;
    auto text = [&](const char* four) { h.append(four, 4); };
    auto number = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    constexpr std::uint64_t Max32 = 0xffffffff;
    const std::uint64_t data = samples * 2;
    const std::uint64_t riff = (room ? 72 : 36) + data;  // the file's size less 8
    const bool rf64 = room && riff > Max32;
    text(rf64 ? "RF64" : "RIFF");
    number(rf64 ? Max32 : std::min(riff, Max32), 4);
    text("WAVE");
    if (room) {
        text(rf64 ? "ds64" : "JUNK");
        number(28, 4);
        number(rf64 ? riff : 0, 8);
        number(rf64 ? data : 0, 8);
        number(rf64 ? samples : 0, 8);
        number(0, 4);  // no table of other chunks' sizes
    }
    text("fmt ");
    number(16, 4);
    number(1, 2);  // PCM
    number(1, 2);  // mono
    number(Sound::SampleRate, 4);
    number(Sound::SampleRate * 2, 4);  // bytes a second
    number(2, 2);                      // bytes a frame
    number(16, 2);                     // bits a sample
    text("data");
    number(rf64 ? Max32 : std::min(data, Max32), 4);
    return h;
}

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> script, HeadlessOptions options)
    : script_(std::move(script)), options_(std::move(options)) {}

HeadlessBackend::~HeadlessBackend() {
    if (notes_.isOpen()) notes_.finish();  // a run cut short keeps the notes up to then
}

void HeadlessBackend::attach(Machine& machine) {
    machine_ = &machine;
    if (!options_.notesFile.empty()) {
        if (auto why = notes_.open(options_.notesFile); !why.empty())
            throw OutputError("cannot write the notes " + options_.notesFile + ": " + why);
        machine.sound().onNote = [this](double start, const Note& n) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.6f %.3f %.6f %.6f\n", start, n.frequency, n.sound, n.silence);
            if (!notes_.write(buf))
                throw OutputError("cannot write the notes " + options_.notesFile + ": " + notes_.error());
        };
    }
    if (!options_.audioFile.empty() || options_.recorder) audio_ = std::make_unique<AudioOut>();
    if (!options_.audioFile.empty()) {
        audio_->path = options_.audioFile;
        if (auto why = audio_->file.open(options_.audioFile); !why.empty())
            throw OutputError("cannot write the sound " + options_.audioFile + ": " + why);
        audio_->room = wavMayPassFourGiB(options_.maxSeconds);
        // A pipe never sees the header again: its sizes say "as long as it goes".
        const bool seekable = lseek(audio_->file.fd(), 0, SEEK_CUR) >= 0;
        const std::string header = wavHeader(seekable ? 0 : 0x7fffffff, audio_->room && seekable);
        if (!audio_->file.write(header) || !audio_->file.flush()) audio_->fail();
    }
}

void HeadlessBackend::finish() {
    if (machine_) feedAudio(machine_->sound());
    if (audio_ && audio_->file.isOpen())
        if (auto why = audio_->close(); !why.empty()) audio_->fail(why);
    audio_.reset();
    if (notes_.isOpen()) {
        if (auto why = notes_.finish(); !why.empty())
            throw OutputError("cannot write the notes " + options_.notesFile + ": " + why);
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
    if (!audio_ || (!audio_->file.isOpen() && !options_.recorder)) return;
    auto target = static_cast<std::int64_t>(std::llround(clock_ * Sound::SampleRate));
    const bool heard = audio_->file.isOpen() || options_.recorder->hearsSound();
    if (!heard) {
        sound.skipTo(target);
        samplesRendered_ = std::max(samplesRendered_, target);
        return;
    }
    while (samplesRendered_ < target) {
        std::int64_t n = std::min<std::int64_t>(target - samplesRendered_, 4096);
        std::size_t at = audio_->pending.size();
        audio_->pending.resize(at + static_cast<std::size_t>(n));
        auto chunk = std::span(audio_->pending).subspan(at);
        sound.render(samplesRendered_, chunk);
        if (options_.recorder && options_.recorder->hearsSound()) options_.recorder->audio(chunk);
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
