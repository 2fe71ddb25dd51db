#include "tests/support/test_support.h"

#include "machine/memory_image.h"
#include "shell/sprite_bank.h"

#include <algorithm>
#include <cstdlib>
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

bool regolding() {
    const char* regold = std::getenv("STARVELLO_REGOLD");
    return regold && std::string_view(regold) == "1";
}

std::string compareGolden(const Screen& screen, const std::string& name) {
    std::string path = testFile("golden/" + name + ".png");
    RgbImage now = screen.render(true);
    if (regolding()) {
        std::filesystem::create_directories(testFile("golden"));
        return writePng(path, now) ? "" : "cannot write " + path;
    }
    auto golden = readPng(path);
    if (!golden) return "no golden file " + path + " (run with STARVELLO_REGOLD=1 to make it)";
    if (golden->width != now.width || golden->height != now.height) return "size differs from " + path;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x)
            if (golden->pixels[static_cast<std::size_t>(y * now.width + x)] !=
                now.pixels[static_cast<std::size_t>(y * now.width + x)]) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
    if (!differing) return "";
    writePng(path + ".actual.png", now);
    return std::to_string(differing) + " pixels differ from " + path + ", first at (" + std::to_string(firstX) + ", " +
           std::to_string(firstY) + "); the actual picture is in " + path + ".actual.png";
}

std::string compareGoldenText(const std::string& text, const std::string& name) {
    const std::string path = testFile("golden/" + name);
    if (regolding()) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        return out ? "" : "cannot write " + path;
    }
    if (!std::filesystem::exists(path)) return "no golden file " + path + " (run with STARVELLO_REGOLD=1 to make it)";
    const std::string golden = readAll(path);
    if (golden == text) return "";
    std::istringstream want(golden), got(text);
    std::string w, g;
    for (int line = 1;; ++line) {
        const bool moreWant = static_cast<bool>(std::getline(want, w)),
                   moreGot = static_cast<bool>(std::getline(got, g));
        if (!moreWant && !moreGot) break;
        if (!moreWant) w = "(end)";
        if (!moreGot) g = "(end)";
        if (w != g || !moreWant || !moreGot) {
            std::ofstream(path + ".actual", std::ios::binary | std::ios::trunc) << text;
            return path + " differs at line " + std::to_string(line) + ": want \"" + w + "\", got \"" + g +
                   "\"; the actual text is in " + path + ".actual";
        }
    }
    return path + " differs";
}

std::optional<std::string> FaultyFiles::read(const std::string& name, std::size_t limit) {
    if (failReads) {
        fail("Input/output error");
        return std::nullopt;
    }
    if (!vanishing.empty() && name == vanishing) {
        fail("No such file or directory", true);
        return std::nullopt;
    }
    return DiskFiles::read(name, limit);
}

bool FaultyFiles::write(const std::string& name, std::string_view data) {
    const FileData file{name, data};
    return writeAll(std::span(&file, 1));
}

bool FaultyFiles::writeAll(std::span<const FileData> files) {
    // Each file of a write counts as one write.
    const int first = writes + 1;
    writes += static_cast<int>(files.size());
    if (readOnly) return fail("Permission denied", false, files.front().name);
    if (failWriteNumber >= first && failWriteNumber <= writes)
        return fail("No space left on device", false, files[static_cast<std::size_t>(failWriteNumber - first)].name);
    return DiskFiles::writeAll(files);
}

void FaultyFiles::renamed(const std::string& name) {
    if (afterRename) afterRename(name);
}

bool FaultyFiles::remove(const std::string& name) {
    if (readOnly) return fail("Permission denied");
    return DiskFiles::remove(name);
}

std::optional<std::vector<std::string>> FaultyFiles::list(std::string_view pattern) {
    auto names = DiskFiles::list(pattern);
    if (names && !vanishing.empty() && std::find(names->begin(), names->end(), vanishing) == names->end())
        names->push_back(vanishing);
    return names;
}

Rig::Rig(const std::string& keys, HeadlessOptions options) : Rig(parseKeyScript(keys), std::move(options)) {}

Rig::Rig(std::vector<ScriptItem> script, HeadlessOptions options) {
    if (options.outDir.empty()) options.outDir = dir.path.string();
    backend = std::make_unique<HeadlessBackend>(std::move(script), options);
    files = std::make_unique<FaultyFiles>(dir.path.string());
    machine = std::make_unique<Machine>(*backend, *files);
    machine->setTrace(&traceText);
    machine->setErrorLog(&errorText);
    backend->attach(*machine);
    loadCatalogues(state);
    state.blankLine = blankLineText();
    if (auto data = DiskFiles(STARVELLO_SOURCE_DATA).read("GLIMMIX.bin", 1 << 20)) {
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
