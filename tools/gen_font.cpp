// Build-time tool: reads an 8 x 8 PSF (version 1 or 2) console font with a
// Unicode table and writes the 256 code-page-437 glyphs as C++ source.
// Characters the font lacks take a look-alike it has, or a glyph drawn here;
// any still without one are named on stderr and show blank.
#include "machine/cp437.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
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

using Rows = std::array<unsigned, 8>;  // top first, leftmost pixel in bit 7

// Stand-ins for characters console fonts often lack. A look-alike is another
// code point, mirrored left to right when `mirror` is set.
struct LookAlike {
    int c;
    char32_t other;
    bool mirror;
};
constexpr LookAlike LookAlikes[] = {
    {169, U'\u00AC', true},  // ⌐ as ¬ mirrored
};

struct Drawn {
    int c;
    Rows rows;
};
constexpr Drawn DrawnGlyphs[] = {
    {16, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},   // ►
    {17, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},   // ◄
    {158, {0xF8, 0xCC, 0xCC, 0xFA, 0xC7, 0xC2, 0xC2, 0xC1}},  // ₧
    {236, {0x00, 0x00, 0x66, 0x99, 0x99, 0x66, 0x00, 0x00}},  // ∞
    {239, {0x00, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // ∩
    {240, {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00}},  // ≡
};

unsigned mirrored(unsigned row) {
    unsigned out = 0;
    for (int b = 0; b < 8; ++b)
        if (row & (1u << b)) out |= 0x80u >> b;
    return out;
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
                if (d[i] == 0xFF) {
                    ++i;
                    break;
                }
                if (d[i] == 0xFE) {
                    ++i;
                    continue;
                }
                glyphOf.emplace(utf8At(d, i), g);
            } else {
                if (i + 1 >= d.size()) {
                    i = d.size();
                    break;
                }
                unsigned u = d[i] | (d[i + 1] << 8);
                i += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE) continue;
                glyphOf.emplace(u, g);
            }
        }
    }

    auto fontRows = [&](char32_t cp) -> std::optional<Rows> {
        auto it = glyphOf.find(cp);
        if (it == glyphOf.end()) return std::nullopt;
        Rows rows{};
        for (std::size_t r = 0; r < 8; ++r) rows[r] = d[start + it->second * 8 + r];
        return rows;
    };
    auto standIn = [&](int c) -> std::optional<Rows> {
        for (const LookAlike& l : LookAlikes) {
            if (l.c != c) continue;
            auto rows = fontRows(l.other);
            if (rows && l.mirror)
                for (unsigned& row : *rows) row = mirrored(row);
            if (rows) return rows;
        }
        for (const Drawn& g : DrawnGlyphs)
            if (g.c == c) return g.rows;
        return std::nullopt;
    };

    std::string out =
        "// Generated from the console font at build time.\n#include \"machine/font.h\"\n\n"
        "namespace sv {\nnamespace {\nconst std::array<Glyph, 256> Glyphs = {{\n";
    for (int c = 0; c < 256; ++c) {
        const char32_t cp = sv::cp437ToUnicode(static_cast<std::uint8_t>(c));
        auto rows = fontRows(c == 0 ? U' ' : cp);
        if (!rows) rows = standIn(c);
        if (!rows)
            std::fprintf(stderr,
                         "gen_font: the font has no glyph for code-page-437 character %d (U+%04X); it shows blank\n", c,
                         static_cast<unsigned>(cp));
        out += "    {{";
        for (std::size_t r = 0; r < 8; ++r) out += std::to_string(rows ? (*rows)[r] : 0u) + (r < 7 ? "," : "");
        out += "}},\n";
    }
    out += "}};\n}  // namespace\n\nconst Glyph& glyph(std::uint8_t c) { return Glyphs[c]; }\n\n}  // namespace sv\n";
    std::ofstream(argv[2], std::ios::binary) << out;
    return 0;
}
