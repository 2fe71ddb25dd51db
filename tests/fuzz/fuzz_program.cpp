// Fuzz target: the whole program, headless, on a random key script over a
// bounded virtual time, in a folder holding a few displays. Each input byte
// is a key: printable characters type themselves, line feed is Enter, ESC,
// Backspace and Tab are themselves, 0x80-0x87 wait 1-8 s before the next key,
// and the other bytes are the arrows, function and editing keys. Every way
// the program may end (leaving, the script used up, the time limit) is fine;
// a crash, a hang or undefined behaviour is a finding. The seeds in
// corpus/program/ reach the menus, the construction set, the skyline editor,
// the music menu, the demo, load and save.
#include "hosts/headless/dump.h"
#include "hosts/headless/headless.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "shell/sprite_bank.h"
#include "shell/state.h"
#include "shell/steps.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The folder the runs use, made once; its files are put back before each run.
struct Folder {
    fs::path path;
    std::vector<std::pair<std::string, std::string>> files;

    Folder() {
        std::string pattern = (fs::temp_directory_path() / "starvello-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        const fs::path fixtures = fs::path(STARVELLO_TEST_DIR) / "fixtures";
        files = {{"GLIMMIX.bin", readFile(fs::path(STARVELLO_SOURCE_DATA) / "GLIMMIX.bin")},
                 {"example.fir", readFile(fixtures / "display_example.fir")},
                 {"example.sky", readFile(fixtures / "user_skyline.sky")},
                 {"odd.fir", readFile(fixtures / "display_lf_odd_values.fir")},
                 {"short.fir", readFile(fixtures / "display_truncated.fir")}};
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void reset() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(path, ec)) fs::remove_all(entry.path(), ec);
        for (const auto& [name, data] : files) std::ofstream(path / name, std::ios::binary) << data;
    }
};

std::vector<sv::ScriptItem> scriptFrom(const std::uint8_t* data, std::size_t size) {
    namespace k = sv::keys;
    static const std::array<sv::Key, 20> Special = {
        k::extended(k::Up),     k::extended(k::Down),   k::extended(k::Left),   k::extended(k::Right),
        k::extended(k::Home),   k::extended(k::End),    k::extended(k::PgUp),   k::extended(k::PgDn),
        k::extended(k::Ins),    k::extended(k::Del),    k::extended(k::F1),     k::extended(k::F1 + 1),
        k::extended(k::F1 + 2), k::extended(k::F1 + 3), k::extended(k::F1 + 4), k::extended(k::F1 + 5),
        k::extended(k::F1 + 6), k::extended(k::F1 + 8), k::extended(k::F10),    k::extended(k::F12)};
    std::vector<sv::ScriptItem> script;
    double wait = 0;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t b = data[i];
        if (b >= 0x80 && b <= 0x87) {
            wait = b - 0x7f;
            continue;
        }
        sv::Key key;
        if (b >= 0x20 && b < 0x7f)
            key = sv::Key(1, static_cast<char>(b));
        else if (b == '\n')
            key = sv::Key(1, k::Enter);
        else if (b == k::Esc || b == k::Backspace || b == k::Tab)
            key = sv::Key(1, static_cast<char>(b));
        else
            key = Special[b % Special.size()];
        sv::ScriptItem item;
        item.key = key;
        if (wait > 0) {
            item.timing = sv::ScriptItem::Timing::After;
            item.seconds = wait;
            wait = 0;
        }
        script.push_back(std::move(item));
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folder folder;
    if (size > 4096) return 0;  // longer scripts reach nothing new, only take longer
    folder.reset();
    sv::HeadlessOptions options;
    options.maxSeconds = 120;
    sv::HeadlessBackend backend(scriptFrom(data, size), options);
    sv::DiskFiles files(folder.path.string());
    sv::Machine machine(backend, files);
    backend.attach(machine);
    auto state = std::make_unique<sv::State>();
    try {
        sv::run(*state, machine);
    } catch (const sv::ProgramEnd&) {
    } catch (const sv::ScriptEnd&) {
    } catch (const sv::RunTimeout&) {
    }
    backend.finish();
    if (std::getenv("FUZZ_PROGRAM_DEBUG")) {  // where a run ended: for making new seeds
        std::fprintf(stderr, "ended at %.1f s:", backend.now());
        for (const auto& e : fs::directory_iterator(folder.path))
            std::fprintf(stderr, " %s", e.path().filename().c_str());
        std::fprintf(stderr, "\n%s\n", sv::dumpText(machine.screen()).c_str());
    }
    return 0;
}
