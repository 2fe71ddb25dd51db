// Draws the program's icon: a burst over the New York City skyline, in the
// show's colours, on a night sky with rounded corners. Each small size has a
// pixel master of its own, so that it stays crisp where a scaled picture
// would turn to speckle: 16 x 16 drawn pixel by pixel, 22, 24, 32 and 48
// from the sprite bank's own pictures; a 64 x 64 master, enlarged by whole
// pixels, serves the larger sizes and the scalable icon (one square per
// pixel).
//
//   make_icon FOLDER
//
// writes FOLDER/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/starvello.png,
// FOLDER/scalable/starvello.svg, and FOLDER/window_icon.cpp: the 64 x 64
// picture as the window's own icon, compiled into the program.
#include "machine/png_file.h"
#include "machine/screen.h"
#include "tools/bank_art.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sv::art::Picture;

constexpr int Palette = 1;  // cyan, magenta, white: the palette the show runs in

// A master: colours 0-3 on the sky, or Clear outside the rounded corners.
constexpr int Clear = -1;

struct Master {
    int size = 0;
    std::vector<int> pixels;

    explicit Master(int s) : size(s), pixels(static_cast<std::size_t>(s * s), 0) {}
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * size + x)]; }
    void set(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < size && y < size) pixels[static_cast<std::size_t>(y * size + x)] = c;
    }
    // Puts a picture with its top-left corner at (x0, y0): XOR over what is
    // there, as the show puts bursts, or as a copy of its lit pixels.
    void put(const Picture& p, int x0, int y0, bool xorMode) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                int c = p.at(x, y);
                if (xorMode) {
                    if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < size && y0 + y < size)
                        set(x0 + x, y0 + y, at(x0 + x, y0 + y) ^ c);
                } else if (c != 0) {
                    set(x0 + x, y0 + y, c);
                }
            }
    }
    // Clears the corners in whole pixels: a quarter circle of radius r.
    void roundCorners(int r) {
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < r; ++x) {
                int dx = r - x, dy = r - y;
                if (dx * dx + dy * dy > r * r + r / 2) {
                    set(x, y, Clear);
                    set(size - 1 - x, y, Clear);
                    set(x, size - 1 - y, Clear);
                    set(size - 1 - x, size - 1 - y, Clear);
                }
            }
    }
};

Picture crop(const Picture& p, int x0, int y0, int w, int h) {
    Picture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.set(x, y, p.at(x0 + x, y0 + y));
    return out;
}

// The building blocks of midtown (bank image 27), every one outlined and lit.
Picture midtown() { return sv::art::slotPicture(27); }

// A master drawn pixel by pixel, one character a pixel: '.' the night sky,
// 'c' cyan, 'm' magenta, 'w' white.
Master drawn(std::initializer_list<std::string_view> rows) {
    Master m(static_cast<int>(rows.size()));
    int y = 0;
    for (std::string_view row : rows) {
        if (static_cast<int>(row.size()) != m.size) throw std::logic_error("a master's rows differ in length");
        for (int x = 0; x < m.size; ++x) {
            const auto colour = std::string_view(".cmw").find(row[static_cast<std::size_t>(x)]);
            if (colour == std::string_view::npos) throw std::logic_error("a master has an unknown colour");
            m.set(x, y, static_cast<int>(colour));
        }
        ++y;
    }
    return m;
}

// 16 x 16: the bud of a burst in eight rays and three lit blocks, each a
// whole pixel, as the bank's pictures would not survive being this small.
Master tiny() {
    Master m = drawn({
        "......m.........",
        "..m...m...m.....",
        "...m..m..m......",
        "....c.c.c.......",
        ".....www........",
        "mmmcwwwwwcmmm...",
        ".....www........",
        "....c.c.c.......",
        "...m..c..m......",
        "..m...m...m.cccc",
        "............c..c",
        "ccccc.......cw.c",
        "c...c.ccccc.c..c",
        "c.w.c.c...c.c..c",
        "c...c.c.w.c.c..c",
        "cccccccccccccccc",
    });
    m.roundCorners(2);
    return m;
}

// 22 x 22 and 24 x 24: the bud over midtown's blocks, as at 32 x 32 but with
// fewer of them.
Master bud(int size, int budX, int budY, int cropX, int roofs) {
    Master m(size);
    m.put(sv::art::slotPicture(3), budX - 10, budY - 10, true);
    m.put(crop(midtown(), cropX, 14, size, size - roofs), 0, roofs, false);
    m.roundCorners(3);
    return m;
}

// 48 x 48: the opening's two later stages over midtown and the Chrysler
// Building's spire.
Master medium() {
    Master m(48);
    m.put(sv::art::slotPicture(2), 28 - 20, 16 - 15, true);
    m.put(sv::art::slotPicture(3), 28 - 10, 16 - 10, true);
    m.put(crop(midtown(), 14, 0, 48, 30), 0, 21, false);
    m.roundCorners(6);
    return m;
}

Master small() {
    Master m(32);
    // The bud of a burst (image 3): the opening's later stages would fill it.
    m.put(sv::art::slotPicture(3), 16 - 10, 9 - 10, true);
    // Four blocks east of the Chrysler Building, their roofs from row 18 down.
    m.put(crop(midtown(), 44, 14, 32, 18), 0, 18, false);
    m.roundCorners(4);
    return m;
}

Master large() {
    Master m(64);
    // A large burst body (images 4 and 5 overlaid) halved by the skyline would
    // not fit: the full opening (1, 2 and 3 stacked as the show puts them).
    m.put(sv::art::slotPicture(1), 38 - 35, 22 - 30, true);
    m.put(sv::art::slotPicture(2), 38 - 20, 22 - 15, true);
    m.put(sv::art::slotPicture(3), 38 - 10, 22 - 10, true);
    // Midtown with the Chrysler Building's spire, its foot on the bottom edge.
    m.put(crop(midtown(), 6, 0, 64, 40), 0, 28, false);
    m.roundCorners(8);
    return m;
}

std::uint32_t rgbOf(int c) { return sv::graphicsRgb(Palette, 0, c); }

// The master enlarged `scale` times, as RGBA bytes row by row.
std::vector<std::uint8_t> rgba(const Master& m, int scale) {
    int side = m.size * scale;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int c = m.at(x / scale, y / scale);
            std::uint32_t rgb = c == Clear ? 0 : rgbOf(c);
            std::uint8_t* p = &rows[static_cast<std::size_t>((y * side + x) * 4)];
            p[0] = static_cast<std::uint8_t>(rgb >> 16);
            p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb);
            p[3] = c == Clear ? 0 : 255;
        }
    return rows;
}

bool writeRgba(const std::filesystem::path& file, const Master& m, int scale) {
    const int side = m.size * scale;
    return sv::writeRgbaPng(file.string(), side, side, rgba(m, scale));
}

// One rectangle per run of like pixels in a row, edges kept sharp.
bool writeSvg(const std::filesystem::path& file, const Master& m) {
    std::ofstream out(file, std::ios::trunc);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " << m.size << ' '
        << m.size << "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < m.size; ++y) {
        for (int x = 0; x < m.size;) {
            int c = m.at(x, y), end = x + 1;
            while (end < m.size && m.at(end, y) == c) ++end;
            if (c != Clear) {
                char fill[8];
                std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(rgbOf(c)));
                out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
                    << fill << "\"/>\n";
            }
            x = end;
        }
    }
    out << "</svg>\n";
    out.close();
    return static_cast<bool>(out);
}

// The window's icon as a C++ array (see hosts/sdl/window_icon.h).
bool writeWindowIcon(const std::filesystem::path& file, const Master& m) {
    const std::vector<std::uint8_t> bytes = rgba(m, 1);
    std::ofstream out(file, std::ios::trunc);
    out << "// Written by tools/make_icon: the window's icon, " << m.size << " x " << m.size
        << " RGBA pixels, row by row.\n#include \"hosts/sdl/window_icon.h\"\n\n"
        << "namespace sv::window {\n\nstatic_assert(IconSize == " << m.size << ");\n"
        << "const unsigned char IconPixels[IconSize * IconSize * 4] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) out << (i % 16 ? " " : "\n    ") << int{bytes[i]} << ',';
    out << "\n};\n\n}  // namespace sv::window\n";
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_icon FOLDER\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    struct Size {
        int pixels;
        const Master* master;
    };
    const Master t = tiny(), b22 = bud(22, 11, 8, 44, 12), b24 = bud(24, 12, 9, 44, 13), s = small(), m = medium(),
                 l = large();
    std::error_code error;
    for (Size size : {Size{16, &t}, Size{22, &b22}, Size{24, &b24}, Size{32, &s}, Size{48, &m}, Size{64, &l},
                      Size{128, &l}, Size{256, &l}}) {
        std::string name = std::to_string(size.pixels) + "x" + std::to_string(size.pixels);
        std::filesystem::create_directories(folder / name, error);
        if (!writeRgba(folder / name / "starvello.png", *size.master, size.pixels / size.master->size)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", (folder / name / "starvello.png").c_str());
            return 1;
        }
    }
    std::filesystem::create_directories(folder / "scalable", error);
    if (!writeSvg(folder / "scalable" / "starvello.svg", l)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", (folder / "scalable" / "starvello.svg").c_str());
        return 1;
    }
    if (!writeWindowIcon(folder / "window_icon.cpp", l)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", (folder / "window_icon.cpp").c_str());
        return 1;
    }
    return 0;
}
