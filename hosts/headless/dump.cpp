// Screen dumps: PNG pixels, the text grid and its attributes.
#include "hosts/headless/dump.h"

#include "machine/cp437.h"
#include "machine/output_file.h"
#include "machine/png_file.h"

#include <cstdio>

namespace sv {

std::string dumpText(const Screen& screen) {
    std::string out;
    for (int r = 1; r <= Screen::Rows; ++r) {
        for (int c = 1; c <= screen.columns(); ++c) appendUtf8(out, cp437ToUnicode(screen.cell(r, c).ch));
        out += '\n';
    }
    return out;
}

std::string dumpAttributes(const Screen& screen) {
    std::string out;
    char buf[8];
    for (int r = 1; r <= Screen::Rows; ++r) {
        for (int c = 1; c <= screen.columns(); ++c) {
            const Cell& cell = screen.cell(r, c);
            std::snprintf(buf, sizeof buf, "%02x%x", cell.fg & 31, cell.bg & 15);
            if (c > 1) out += ' ';
            out += buf;
        }
        out += '\n';
    }
    return out;
}

namespace {

bool writeText(const std::string& path, const std::string& text) {
    OutputFile out;
    return out.open(path).empty() && out.write(text) && out.finish().empty();
}

}  // namespace

bool writeDump(const Screen& screen, const std::string& dir, const std::string& name) {
    std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
    bool ok = writePng(base + ".png", screen.render(true));
    ok = writeText(base + ".txt", dumpText(screen)) && ok;
    if (!screen.isGraphics()) ok = writeText(base + ".attr", dumpAttributes(screen)) && ok;
    return ok;
}

}  // namespace sv
