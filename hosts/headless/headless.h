// The headless backend: no window, no audio device; a virtual clock that
// moves only when the program sleeps or waits, keys from a script
// (key_script.h), screen dumps on request (dump.h), and the music rendered
// on the same clock, for a file or a recorder (machine/recorder.h).
#pragma once

#include "hosts/headless/key_script.h"
#include "machine/machine.h"
#include "machine/output_file.h"
#include "machine/recorder.h"

#include <csignal>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sv {

// The script is used up and the program waits for a key: the run is over.
struct ScriptEnd {};
// The virtual clock passed --max-seconds.
struct RunTimeout {};
// The flag HeadlessOptions::interrupted names was raised (a signal).
struct RunInterrupted {};
// An output of the run (--notes, --audio, a dump) that cannot be opened, by
// attach(), or written, during the run or by finish(); the message names it.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether the sound of a run of up to `seconds` may pass the 4 GiB a WAV's
// header can count. --audio then leaves room in its header to become RF64,
// the WAV with 64-bit sizes, should the sound pass them.
bool wavMayPassFourGiB(double seconds);

// The header of --audio's WAV (mono, 16-bit PCM, 48 kHz) holding `samples`:
// with `room`, a JUNK chunk after the first, which becomes RF64's ds64
// chunk when the sound does not fit a WAV's 32-bit sizes. Either way the
// format chunk is plain PCM, as every reader of WAV takes it.
std::string wavHeader(std::uint64_t samples, bool room);

struct HeadlessOptions {
    std::string outDir;                       // empty: dumps go to the current folder
    bool finalShot = false;                   // {shot final} when the script ends
    double clockStart = timeOfDay(12, 0, 0);  // time of day at start
    double maxSeconds = 3600;
    std::string notesFile;            // every note: "start frequency sound silence"
    std::string audioFile;            // WAV, mono 16-bit 48 kHz
    RunRecorder* recorder = nullptr;  // records frames and sound (--video)
    // Raised by a signal handler: the run ends (RunInterrupted) as the clock next moves.
    const volatile std::sig_atomic_t* interrupted = nullptr;
};

class HeadlessBackend : public Backend {
public:
    HeadlessBackend(std::vector<ScriptItem> script, HeadlessOptions options);
    ~HeadlessBackend() override;

    // Connects the sound's note log and audio rendering, opening their
    // files; call once the machine exists. Throws OutputError.
    void attach(Machine& machine);
    // Writes the rest of the audio file and closes it and the notes, then
    // ends the recording. Throws OutputError.
    void finish();

    double now() override { return clock_; }
    double startOfDay() override { return options_.clockStart; }
    void sleepUntil(double t) override;
    void pump(Machine& machine) override;
    void present(const Screen&) override {}
    void feedAudio(Sound& sound) override;
    void keyRequested(Machine& machine, bool waiting) override;
    void keyRead(Machine& machine, const Key& key) override;
    void idle(Machine& machine) override;

    bool scriptDone() const { return next_ >= script_.size(); }

private:
    double availableAt(const ScriptItem& item) const;
    void takeShot(const std::string& name);
    void advanceTo(double t);

    std::vector<ScriptItem> script_;
    std::size_t next_ = 0;
    HeadlessOptions options_;
    double clock_ = 0;
    double lastKeyRead_ = 0;
    double lastItemDone_ = 0;
    double waitingSince_ = -1;  // the program's blocking wait for the next key began; -1: not yet
    bool keyInFlight_ = false;  // pushed, not yet read
    std::int64_t nextFrame_ = 0;
    Machine* machine_ = nullptr;
    OutputFile notes_;
    struct AudioOut;
    std::unique_ptr<AudioOut> audio_;
    std::int64_t samplesRendered_ = 0;
};

}  // namespace sv
