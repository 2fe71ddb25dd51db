#include "tests/support/test_support.h"

#include "shell/sprite_bank.h"

#include <fstream>
#include <random>

namespace sv::test {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path = std::filesystem::temp_directory_path() / ("starvello-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string bankPath() { return STARVELLO_SOURCE_DATA "/GLIMMIX.bin"; }

std::string testFile(const std::string& relative) { return std::string(STARVELLO_TEST_DIR) + "/" + relative; }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Rig::Rig(const std::string& keys, HeadlessOptions options) {
    if (options.outDir.empty()) options.outDir = dir.path.string();
    backend = std::make_unique<HeadlessBackend>(parseKeyScript(keys), options);
    files = std::make_unique<DiskFiles>(dir.path.string());
    machine = std::make_unique<Machine>(*backend, *files);
    machine->setTrace(&traceText);
    backend->attach(*machine);
    loadCatalogues(state);
    state.blankLine = std::string(33, ' ');
    if (auto data = files->read(bankPath())) {
        if (auto payload = decodeMemoryImage(*data)) {
            auto area = state.images.bankArea();
            std::copy_n(payload->begin(), std::min(payload->size(), area.size()), area.begin());
        }
    }
}

RunResult run(Rig& rig, Step first) {
    RunResult result;
    try {
        sv::run(rig.state, *rig.machine, first);
    } catch (const ScriptEnd&) {
        result.end = RunResult::End::ScriptEnd;
    } catch (const ProgramEnd& end) {
        result.end = RunResult::End::ProgramEnd;
        result.program = end.program;
    } catch (const RunTimeout&) {
        result.end = RunResult::End::Timeout;
    }
    result.seconds = rig.backend->now();
    return result;
}

}  // namespace sv::test
