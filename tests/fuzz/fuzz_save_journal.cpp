// Fuzz target: a save journal of any text, settled in a folder that holds a
// display of the user's, files of the journal's stem (the first byte says
// which) and links out to a folder beside it. Settling touches nothing
// outside the folder and never the user's display, and a save after it
// works.
#include "machine/files.h"

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string Stem = ".starvello-4242-AbCd1234";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

const fs::path& root() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "starvello-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root(), ec);
        });
        return fs::path(pattern);
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const fs::path pack = root() / "pack", outside = root() / "outside";
    std::error_code ec;
    fs::remove_all(pack, ec);
    fs::remove_all(outside, ec);
    fs::create_directories(pack / ".starvello-d");
    fs::create_directory(outside);
    put(outside / "keep.txt", "precious");
    fs::create_directory_symlink("../outside", pack / ".starvello-L");
    put(pack / "show.fir", "the user's display");
    put(pack / "show.sky", "the user's picture");
    const char* planted[] = {".t0", ".t1", ".b0", ".b1", ".t2", ".b2"};
    for (int k = 0; k < 6; ++k)
        if (data[0] & (1 << k)) put(pack / (Stem + planted[k]), std::string("planted ") + planted[k]);
    if (data[0] & 0x40) fs::create_symlink("../outside/keep.txt", pack / (Stem + ".t1"), ec);
    if (data[0] & 0x80) fs::create_symlink("../outside/keep.txt", pack / "a.fir", ec);
    put(pack / (Stem + ".pair"), std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    sv::DiskFiles files(pack.string());
    files.settle();
    const bool saved = files.write("other.fir", "x");

    if (contents(outside / "keep.txt") != "precious" || std::distance(fs::directory_iterator(outside), {}) != 1 ||
        !fs::is_symlink(pack / ".starvello-L") || !fs::is_empty(pack / ".starvello-d"))
        __builtin_trap();
    if (contents(pack / "show.fir") != "the user's display" || contents(pack / "show.sky") != "the user's picture")
        __builtin_trap();
    if (!saved || contents(pack / "other.fir") != "x") __builtin_trap();
    return 0;
}
