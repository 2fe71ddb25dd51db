// Helpers for tests: a machine on the virtual clock, and whole-program runs
// driven by a key script.
#pragma once

#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "shell/state.h"
#include "shell/steps.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace sv::test {

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// A machine with the headless backend, files in a temporary folder, a
// catalogued state with the committed sprite bank loaded, and a trace.
struct Rig {
    explicit Rig(const std::string& keys = "", HeadlessOptions options = {});
    TempDir dir;
    std::ostringstream traceText;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<DiskFiles> files;
    std::unique_ptr<Machine> machine;
    State state;
    std::string trace() const { return traceText.str(); }
};

struct RunResult {
    enum class End { ScriptEnd, ProgramEnd, Timeout };
    End end = End::ScriptEnd;
    std::string program;  // ProgramEnd: the external program named
    double seconds = 0;   // virtual time at the end
};

// Runs the program from `first` on the rig until the script ends, the
// program leaves or the clock passes its limit.
RunResult run(Rig& rig, Step first = Step::Title);

// The committed sprite bank file.
std::string bankPath();
// A test data file under tests/.
std::string testFile(const std::string& relative);
std::string readAll(const std::string& path);

// Compares the screen's rendering with tests/golden/NAME.png exactly (blinking
// text in its visible phase). With STARVELLO_REGOLD=1 in the environment it
// writes the golden file instead. Returns an empty string when they match,
// else what differs.
std::string compareGolden(const Screen& screen, const std::string& name);

}  // namespace sv::test
