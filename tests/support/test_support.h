// Helpers for tests: a machine on the virtual clock, and whole-program runs
// driven by a key script.
#pragma once

#include "hosts/headless/dump.h"
#include "hosts/headless/headless.h"
#include "machine/machine.h"
#include "machine/png_file.h"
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

// The rig's folder, with faults to inject: the file operations a user's
// machine can fail in.
class FaultyFiles : public DiskFiles {
public:
    using DiskFiles::DiskFiles;
    int failWriteNumber = 0;  // the Nth write from now fails (disk full); 0: none
    bool failReads = false;   // every read fails half-way
    bool readOnly = false;    // the folder cannot be written
    std::string vanishing;    // this name is listed but gone when opened
    int writes = 0;
    // Runs after each rename of a write into place (see DiskFiles::renamed).
    std::function<void(const std::string&)> afterRename;

    std::optional<std::string> read(const std::string& name, std::size_t limit) override;
    bool write(const std::string& name, std::string_view data) override;
    bool writeAll(std::span<const FileData> files) override;
    bool remove(const std::string& name) override;
    std::optional<std::vector<std::string>> list(std::string_view pattern) override;

protected:
    void renamed(const std::string& name) override;
};

// A machine with the headless backend, files in a temporary folder, a
// catalogued state with the committed sprite bank loaded, and a trace.
struct Rig {
    explicit Rig(const std::string& keys = "", HeadlessOptions options = {});
    explicit Rig(std::vector<ScriptItem> script, HeadlessOptions options = {});
    TempDir dir;
    std::ostringstream traceText;
    std::ostringstream errorText;  // the error screens' reasons
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<FaultyFiles> files;
    std::unique_ptr<Machine> machine;
    State state;
    std::string trace() const { return traceText.str(); }
    std::string errors() const { return errorText.str(); }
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

// The committed sprite bank file. Read it with readAll() or DiskFiles, not
// through the machine: the machine's files are names inside the current
// folder, and it refuses paths.
std::string bankPath();
// A test data file under tests/.
std::string testFile(const std::string& relative);
std::string readAll(const std::string& path);

// Whether STARVELLO_REGOLD=1 in the environment asks for the golden files to
// be written again rather than compared (on purpose only).
bool regolding();

// Compares the screen's rendering with tests/golden/NAME.png exactly (blinking
// text in its visible phase). With STARVELLO_REGOLD=1 in the environment it
// writes the golden file instead. Returns an empty string when they match,
// else what differs.
std::string compareGolden(const Screen& screen, const std::string& name);
// The same for text: `text` against tests/golden/NAME, line by line.
std::string compareGoldenText(const std::string& text, const std::string& name);

}  // namespace sv::test
