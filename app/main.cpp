// The command line: picks the backend, runs the program, and leaves by
// running the external program in its place when the program asks for it.
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* Usage =
    "usage: starvello [--fullscreen] [--mute]\n"
    "       starvello --headless [--keys TEXT | --keys-file FILE] [--out DIR] [--clock HH:MM:SS]\n"
    "                 [--max-seconds N] [--notes FILE] [--audio FILE.wav] [--trace FILE]\n"
    "       starvello --help | --version\n"
    "\n"
    "  --fullscreen          start in full screen (Alt+Enter toggles)\n"
    "  --mute                no sound\n"
    "  --headless            no window, no audio device, on a virtual clock; keys from a script\n"
    "  --keys TEXT           the key script: characters, {enter} {esc} {bs} {tab} {space} {up} {down}\n"
    "                        {left} {right} {f1}..{f12} {{}, {after S}, {at S}, {shot NAME}\n"
    "  --keys-file FILE      the key script, from a file\n"
    "  --out DIR             where {shot NAME} writes NAME.png/.txt/.attr (default: current folder)\n"
    "  --clock HH:MM:SS      time of day at start (default 12:00:00)\n"
    "  --max-seconds N       give up after N virtual seconds (default 3600): exit status 3\n"
    "  --notes FILE          every note and rest played: start frequency sound silence\n"
    "  --audio FILE.wav      the music and beeps as sound (mono, 16-bit, 48 kHz)\n"
    "  --trace FILE          every screen operation, one a line\n";

struct Options {
    bool headless = false;
    bool fullscreen = false;
    bool mute = false;
    std::string keys;
    sv::HeadlessOptions headlessOptions;
    std::string traceFile;
};

[[noreturn]] void fail(const std::string& message, int status = 2) {
    std::cerr << "starvello: " << message << "\n";
    std::exit(status);
}

std::optional<double> parseClock(const std::string& text) {
    int h = 0, m = 0, s = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &extra) != 3) return std::nullopt;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return h * 3600.0 + m * 60.0 + s;
}

Options parseArgs(int argc, char** argv) {
    Options o;
    bool keysGiven = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) fail(a + " needs a value\n" + Usage);
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << Usage;
            std::exit(0);
        } else if (a == "--version") {
            std::cout << "starvello " STARVELLO_VERSION "\n";
            std::exit(0);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--keys") {
            o.keys = value();
            keysGiven = true;
        } else if (a == "--keys-file") {
            std::string name = value();
            std::ifstream in(name, std::ios::binary);
            if (!in) fail("cannot read the key script " + name);
            std::ostringstream s;
            s << in.rdbuf();
            o.keys = s.str();
            keysGiven = true;
        } else if (a == "--out") {
            o.headlessOptions.outDir = value();
            o.headlessOptions.finalShot = true;
        } else if (a == "--clock") {
            auto c = parseClock(value());
            if (!c) fail("--clock wants HH:MM:SS");
            o.headlessOptions.clockStart = *c;
        } else if (a == "--max-seconds") {
            std::string v = value();
            char* end = nullptr;
            double n = std::strtod(v.c_str(), &end);
            if (end == v.c_str() || *end || n <= 0) fail("--max-seconds wants a positive number");
            o.headlessOptions.maxSeconds = n;
        } else if (a == "--notes") {
            o.headlessOptions.notesFile = value();
        } else if (a == "--audio") {
            o.headlessOptions.audioFile = value();
        } else if (a == "--trace") {
            o.traceFile = value();
        } else {
            fail("unknown option " + a + "\n" + Usage);
        }
    }
    bool headlessOnly = keysGiven || !o.headlessOptions.outDir.empty() || !o.headlessOptions.notesFile.empty() ||
                        !o.headlessOptions.audioFile.empty() || !o.traceFile.empty();
    if (headlessOnly && !o.headless) fail("--keys, --out, --notes, --audio and --trace need --headless");
    if (!o.headlessOptions.outDir.empty()) {
        struct stat st {};
        if (stat(o.headlessOptions.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            fail("--out: no such folder " + o.headlessOptions.outDir);
    }
    return o;
}

// The external program's full path, from PATH's absolute entries only: never
// the current folder, never a shell.
std::optional<std::string> findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string::npos) return std::nullopt;
    std::stringstream entries(path);
    std::string dir;
    while (std::getline(entries, dir, ':')) {
        if (dir.empty() || dir[0] != '/') continue;
        std::string full = dir + "/" + program;
        struct stat st {};
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
    }
    return std::nullopt;
}

int leaveFor(const std::string& program) {
    if (program.empty()) return 0;  // the window was closed
    auto full = findOnPath(program);
    if (!full) return 0;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::cout.flush();
    execv(full->c_str(), argv.data());
    std::perror(("starvello: cannot run " + *full).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parseArgs(argc, argv);
    sv::DiskFiles files(".");
    auto state = std::make_unique<sv::State>();

    if (o.headless) {
        std::vector<sv::ScriptItem> script;
        try {
            script = sv::parseKeyScript(o.keys);
        } catch (const sv::ScriptError& e) {
            fail(e.what());
        }
        std::ofstream trace;
        if (!o.traceFile.empty()) {
            trace.open(o.traceFile, std::ios::binary | std::ios::trunc);
            if (!trace) fail("cannot write " + o.traceFile);
        }
        sv::HeadlessBackend backend(std::move(script), o.headlessOptions);
        sv::Machine machine(backend, files);
        if (trace.is_open()) machine.setTrace(&trace);
        backend.attach(machine);
        int status = 0;
        try {
            sv::run(*state, machine);
        } catch (const sv::ProgramEnd& end) {
            if (!end.program.empty()) std::cout << "run: " << end.program << "\n";
        } catch (const sv::ScriptEnd&) {
        } catch (const sv::RunTimeout&) {
            std::cerr << "starvello: gave up after " << o.headlessOptions.maxSeconds << " virtual seconds\n";
            status = 3;
        } catch (const sv::BankMissing& e) {
            std::cerr << e.message << "\n";
            status = 1;
        }
        backend.finish();
        return status;
    }

    std::string error;
    auto backend = sv::makeWindowBackend({o.fullscreen, o.mute}, error);
    if (!backend) {
        std::cerr << "starvello: cannot open a window (" << error << "); try --headless\n";
        return 1;
    }
    std::string program;
    int status = 0;
    {
        sv::Machine machine(*backend, files);
        try {
            sv::run(*state, machine);
        } catch (const sv::ProgramEnd& end) {
            program = end.program;
        } catch (const sv::BankMissing& e) {
            std::cerr << e.message << "\n";
            status = 1;
        }
    }
    backend.reset();  // window and audio closed before anything else runs
    if (status) return status;
    return leaveFor(program);
}
