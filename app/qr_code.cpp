/*
 * Turns a text into a square grid of modules with libqrencode, then draws that grid either as
 * terminal text or as a PNG. The grid holds the bare code; both drawing functions add the quiet
 * zone themselves, so a caller must not pad it first.
 */
#include "app/qr_code.h"

#include "machine/png_file.h"

#include <qrencode.h>

#include <memory>

namespace sv {

namespace {

constexpr int QuietZone = 4;

}  // namespace

std::optional<QrModules> qrCode(std::string_view text) {
    const std::string copy(text);  // the library reads up to a NUL
    // Error correction L: the smallest code, the easiest to scan on a screen.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(copy.c_str(), 0, QR_ECLEVEL_L),
                                                               QRcode_free);
    // Version 0 above lets the library pick the smallest size that fits; null means it made no
    // code.
    if (!code) return std::nullopt;
    QrModules modules(static_cast<std::size_t>(code->width), std::vector<bool>(static_cast<std::size_t>(code->width)));
    // The library stores one byte a module, row after row. Only the lowest bit tells dark from
    // light; the others are flags about the module's role.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            modules[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = code->data[y * code->width + x] & 1;
    return modules;
}

std::string qrForTerminal(const QrModules& modules) {
    const int width = static_cast<int>(modules.size());
    // Anything outside the grid counts as light. That draws the quiet zone and also fills the
    // lower half of the last line when the rows are odd in number.
    auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < width &&
               modules[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    std::string out;
    // A code of 21 modules runs from row -4 to 24, which is 29 rows on 15 lines; the last line
    // pairs row 24 with the light row 25.
    for (int y = -QuietZone; y < width + QuietZone; y += 2) {
        out += "\x1b[30;107m";  // black on bright white
        for (int x = -QuietZone; x < width + QuietZone; ++x) {
            const bool top = dark(x, y), bottom = dark(x, y + 1);
            out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
        }
        // The colours are reset before each line break so that the white does not run on past the
        // code.
        out += "\x1b[0m\n";
    }
    return out;
}

bool writeQrPng(const std::string& path, const QrModules& modules, int scale) {
    const int width = static_cast<int>(modules.size());
    RgbImage image;
    // With 21 modules at scale 8 the side is (21 + 8) * 8 = 232 pixels. The white fill already
    // makes the quiet zone, so only dark modules are painted below.
    image.width = image.height = (width + 2 * QuietZone) * scale;
    image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0xFFFFFF);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) {
            if (!modules[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    // At scale 8 module 0 starts at pixel 32 and module 20 ends at 199, leaving 32
                    // white pixels on either side.
                    const auto px = static_cast<std::size_t>((x + QuietZone) * scale + dx);
                    const auto py = static_cast<std::size_t>((y + QuietZone) * scale + dy);
                    image.pixels[py * static_cast<std::size_t>(image.width) + px] = 0;
                }
        }
    return writePng(path, image);
}

}  // namespace sv
