// Build-time tool: reads an 8 x 8 PSF (version 1 or 2) console font with a
// Unicode table and writes the 256 code-page-437 glyphs as C++ source.
#include "platform/cp437.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::uint32_t le32(const std::vector<unsigned char>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t(d[at + 3]) << 24);
}

// Decodes one UTF-8 code point at d[i], advancing i.
char32_t utf8At(const std::vector<unsigned char>& d, std::size_t& i) {
    unsigned char c = d[i++];
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    while (extra-- > 0 && i < d.size()) cp = (cp << 6) | (d[i++] & 0x3F);
    return cp;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_font FONT.psf OUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
    std::size_t glyphs = 0, height = 0, start = 0, table = 0;
    bool psf2 = false;
    if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
        glyphs = (d[2] & 1) ? 512 : 256;
        height = d[3];
        start = 4;
    } else if (d.size() > 32 && le32(d, 0) == 0x864ab572u) {
        psf2 = true;
        start = le32(d, 8);
        glyphs = le32(d, 16);
        height = le32(d, 24);
        if (le32(d, 20) != height || le32(d, 28) != 8) {
            std::fprintf(stderr, "gen_font: not an 8-pixel-wide font\n");
            return 1;
        }
    } else {
        std::fprintf(stderr, "gen_font: not a PSF font\n");
        return 1;
    }
    if (height != 8 || start + glyphs * height > d.size()) {
        std::fprintf(stderr, "gen_font: need an 8 x 8 font with all its glyphs\n");
        return 1;
    }
    table = start + glyphs * height;

    std::map<char32_t, std::size_t> glyphOf;
    std::size_t i = table;
    for (std::size_t g = 0; g < glyphs && i < d.size(); ++g) {
        while (i < d.size()) {
            if (psf2) {
                if (d[i] == 0xFF) { ++i; break; }
                if (d[i] == 0xFE) { ++i; continue; }
                glyphOf.emplace(utf8At(d, i), g);
            } else {
                if (i + 1 >= d.size()) { i = d.size(); break; }
                unsigned u = d[i] | (d[i + 1] << 8);
                i += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE) continue;
                glyphOf.emplace(u, g);
            }
        }
    }

    std::string out = "// Generated from the console font at build time.\n#include \"platform/font.h\"\n\n"
                      "namespace sv {\nnamespace {\nconst std::array<Glyph, 256> Glyphs = {{\n";
    int missing = 0;
    for (int c = 0; c < 256; ++c) {
        char32_t cp = sv::cp437ToUnicode(static_cast<std::uint8_t>(c));
        auto it = glyphOf.find(c == 0 ? U' ' : cp);
        out += "    {{";
        for (int r = 0; r < 8; ++r) {
            unsigned v = it == glyphOf.end() ? 0 : d[start + it->second * 8 + r];
            out += std::to_string(v) + (r < 7 ? "," : "");
        }
        out += "}},\n";
        if (it == glyphOf.end() && c != 0) ++missing;
    }
    out += "}};\n}  // namespace\n\nconst Glyph& glyph(std::uint8_t c) { return Glyphs[c]; }\n\n}  // namespace sv\n";
    if (missing) std::fprintf(stderr, "gen_font: %d code-page-437 characters have no glyph\n", missing);
    std::ofstream(argv[2], std::ios::binary) << out;
    return 0;
}
