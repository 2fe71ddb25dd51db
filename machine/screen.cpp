/*
 * Models a character and pixel display in memory and turns it into an RGB picture on request. Text
 * goes through putChar, which fills a grid of cells and, in graphics mode, also draws the glyph
 * into the pixel buffer. Points, lines and images change that buffer alone, which holds colour
 * numbers 0 to 3 rather than RGB. Plotting, lines and the draw commands share one last point, so
 * each starts where the one before ended. Colours are looked up only in render(), so a palette
 * change recolours what is already drawn.
 */
#include "machine/screen.h"

#include "machine/font.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sv {

// Compares what render() would show: graphics screens by palette, background and pixels, text
// screens by the cells of the visible columns. Cursor, last point and description may differ.
bool samePicture(const Screen& a, const Screen& b) {
    if (a.mode() != b.mode()) return false;
    if (a.isGraphics())
        return a.palette() == b.palette() && a.background() == b.background() &&
               std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin(), b.pixels().end());
    for (int row = 1; row <= Screen::Rows; ++row) {
        for (int col = 1; col <= a.columns(); ++col) {
            const Cell& x = a.cell(row, col);
            const Cell& y = b.cell(row, col);
            if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg) return false;
        }
    }
    return true;
}

// Shown in the first half of each period, hidden in the second.
bool blinkVisibleAt(double seconds) { return std::fmod(seconds, BlinkPeriod) < BlinkPeriod / 2; }

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and infinities become 0, and the
// clamp keeps the result within int before the cast.
int roundi(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -2.0e9, 2.0e9);
    return static_cast<int>(std::lround(v));
}

// The first word is the row width in bits, two to a pixel, hence the halving: 20 means 10 pixels.
// The second word is the height in rows.
ImageHeader readImageHeader(std::span<const std::uint8_t> buf) {
    if (buf.size() < 4) return {};
    return {(buf[0] | (buf[1] << 8)) / 2, buf[2] | (buf[3] << 8)};
}

// A 4-byte header, then rows of four pixels a byte, each padded to a whole byte: 10 by 5 pixels
// take 4 + 5 * 3 = 19 bytes.
int imageBytes(int widthPixels, int height) { return 4 + height * ((widthPixels + 3) / 4); }

namespace {
constexpr std::array<std::uint32_t, 16> TextPalette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
}  // namespace

// The mask keeps the index inside the table for any int: 17 gives colour 1.
std::uint32_t textRgb(int colour) { return TextPalette[static_cast<std::size_t>(colour) & 15]; }

// Colour 0 or less is the background, taken from the text colours; anything above 3 counts as 3.
// With palette 1, colour 2 is entry 1 of P1, 0xFF55FF.
std::uint32_t graphicsRgb(int palette, int background, int colour) {
    static constexpr std::array<std::uint32_t, 3> P0 = {0x55FF55, 0xFF5555, 0xFFFF55};
    static constexpr std::array<std::uint32_t, 3> P1 = {0x55FFFF, 0xFF55FF, 0xFFFFFF};
    if (colour <= 0) return textRgb(background);
    return (palette & 1 ? P1 : P0)[static_cast<std::size_t>(std::min(colour, 3) - 1)];
}

Screen::Screen() : pixels_(Width * Height, 0) { cls(); }

// Any count but 80 selects 40 columns. The text colours carry over and the screen is cleared in
// them.
void Screen::textMode(int columns) {
    mode_ = columns == 80 ? ScreenMode::Text80 : ScreenMode::Text40;
    cls();
}

// The mode is set before cls(), which picks the blank cell's background and the last point by it.
void Screen::graphicsMode() {
    mode_ = ScreenMode::Graphics;
    background_ = 0;
    palette_ = 1;
    cls();
}

// Clears cells and pixels in every mode, so nothing drawn earlier shows up after a mode change.
// The last point goes to the middle of a graphics screen, or to 0,0 in text. Colours, palette and
// the draw colour are kept.
void Screen::cls() {
    Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(isGraphics() ? 0 : bg_)};
    cells_.fill(blank);
    std::fill(pixels_.begin(), pixels_.end(), 0);
    row_ = 1;
    col_ = 1;
    lastX_ = isGraphics() ? Width / 2 : 0;
    lastY_ = isGraphics() ? Height / 2 : 0;
    description_.clear();
}

// Values 16 to 31 are colours 0 to 15 blinking: render() takes 20 as colour 4, hidden in the dark
// half of the blink.
void Screen::color(int fg) { fg_ = std::clamp(fg, 0, 31); }

void Screen::color(int fg, int bg) {
    fg_ = std::clamp(fg, 0, 31);
    bg_ = std::clamp(bg, 0, 15);
}

// The pixels stay untouched; the next render() shows them in the new colours. Only the lowest bit
// of the palette counts.
void Screen::graphicsColor(int background, int palette) {
    background_ = std::clamp(background, 0, 15);
    palette_ = palette & 1;
}

// Clamping the column also cancels a wrap left pending by putChar.
void Screen::locate(int row, int col) {
    row_ = std::clamp(row, 1, Rows);
    col_ = std::clamp(col, 1, columns());
}

// Rows lie 80 cells apart in every mode, so cell(2, 1) is index 80 even with 40 columns shown.
// Positions outside the grid give the nearest edge cell.
const Cell& Screen::cell(int row, int col) const {
    return cells_[static_cast<std::size_t>((std::clamp(row, 1, Rows) - 1) * 80 + std::clamp(col, 1, 80) - 1)];
}

// Cells move up one row and, in graphics, pixels move up the matching 8 lines, so the two stay in
// step. The freed text row takes the current colours.
void Screen::scroll() {
    std::copy(cells_.begin() + 80, cells_.end(), cells_.begin());
    Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(isGraphics() ? 0 : bg_)};
    std::fill(cells_.end() - 80, cells_.end(), blank);
    if (isGraphics()) {
        std::copy(pixels_.begin() + 8 * Width, pixels_.end(), pixels_.begin());
        std::fill(pixels_.end() - 8 * Width, pixels_.end(), 0);
    }
}

void Screen::newline() {
    col_ = 1;
    if (row_ >= Rows) {
        scroll();
        row_ = Rows;
    } else {
        ++row_;
    }
}

// Paints the whole 8 by 8 box, unset bits as 0, so a character erases what was under it. There is
// no clipping: row and column must be on the screen, as putChar ensures. The high bit of a glyph
// row is its leftmost pixel.
void Screen::drawGlyph(int row, int col, std::uint8_t ch) {
    const Glyph& g = glyph(ch);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            int x = (col - 1) * 8 + c, y = (row - 1) * 8 + r;
            pixels_[y * Width + x] = (g[r] & (0x80 >> c)) ? 3 : 0;
        }
    }
}

// Codes are drawn as glyphs, line feeds and other control codes included.
void Screen::putChar(std::uint8_t ch) {
    if (col_ > columns()) newline();  // a wrap left pending by the last column
    Cell& c = cells_[static_cast<std::size_t>((row_ - 1) * 80 + col_ - 1)];
    c.ch = ch;
    c.fg = static_cast<std::uint8_t>(isGraphics() ? 3 : fg_);
    c.bg = static_cast<std::uint8_t>(isGraphics() ? 0 : bg_);
    if (isGraphics()) drawGlyph(row_, col_, ch);
    // May leave the column one past the last. The wrap waits for the next character, so filling
    // the bottom row does not scroll yet, and a full line ended by newline() leaves no empty row.
    ++col_;
}

void Screen::print(std::string_view text, bool lineEnd) {
    for (char ch : text) putChar(static_cast<std::uint8_t>(ch));
    if (lineEnd) newline();
}

void Screen::printNumber(long value, bool lineEnd) { print(formatNumber(value), lineEnd); }

// A sign place in front and a blank behind: 5 gives " 5 " and -5 gives "-5 ".
std::string Screen::formatNumber(long value) {
    std::string s = value < 0 ? "-" : " ";
    s += std::to_string(value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
    return s + " ";
}

// Only the # signs count; other characters of the picture are dropped. With "###", 42 gives " 42"
// and 1234 gives "%1234", too wide but whole. A minus sign takes up a place.
std::string Screen::formatUsing(std::string_view picture, double value) {
    int width = static_cast<int>(std::count(picture.begin(), picture.end(), '#'));
    std::string digits = std::to_string(static_cast<long long>(std::llround(std::isfinite(value) ? value : 0)));
    if (static_cast<int>(digits.size()) > width) return "%" + digits;
    return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

void Screen::setPixel(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    pixels_[y * Width + x] = static_cast<std::uint8_t>(colour & 3);
}

// The last point moves even when nothing is drawn, off the screen or in text mode, so a following
// lineTo() starts there. Returns the number of pixels set.
int Screen::plot(double xr, double yr, int colour) {
    int x = roundi(xr), y = roundi(yr);
    lastX_ = x;
    lastY_ = y;
    if (!isGraphics() || x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    setPixel(x, y, colour);
    return 1;
}

int Screen::point(int x, int y) const {
    if (!isGraphics() || x < 0 || y < 0 || x >= Width || y >= Height) return -1;
    return pixels_[y * Width + x];
}

// Returns how many points fell on the screen; the last point becomes the far end even if that is
// outside.
int Screen::line(double x1r, double y1r, double x2r, double y2r, int colour) {
    int x1 = roundi(x1r), y1 = roundi(y1r), x2 = roundi(x2r), y2 = roundi(y2r);
    lastX_ = x2;
    lastY_ = y2;
    if (!isGraphics()) return 0;
    int drawn = 0;
    // A line far off the screen is walked no further than its first 100,000
    // points; only those on the screen are drawn.
    walkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < Width && y < Height) {
            setPixel(x, y, colour);
            ++drawn;
        }
    });
    return drawn;
}

int Screen::lineTo(double x2, double y2, int colour) { return line(lastX_, lastY_, x2, y2, colour); }

// Each letter moves from the last point, which line() then advances. From 0,0, "C2 R10 D5" draws
// in colour 2 to 10,0 and on to 10,5. The colour lasts into later calls.
int Screen::draw(std::string_view commands) {
    int drawn = 0;
    std::size_t i = 0;
    // Reads an unsigned count, or gives the fallback when no digit follows. A minus sign is no
    // digit: "U-5" moves up by 1, and the main loop then skips "-5".
    auto number = [&](long fallback) {
        while (i < commands.size() && commands[i] == ' ') ++i;
        if (i >= commands.size() || !std::isdigit(static_cast<unsigned char>(commands[i]))) return fallback;
        long n = 0;
        while (i < commands.size() && std::isdigit(static_cast<unsigned char>(commands[i]))) {
            // Capped at every digit, so a long run of digits cannot overflow.
            n = std::min(n * 10 + (commands[i] - '0'), 100000L);
            ++i;
        }
        return n;
    };
    while (i < commands.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(commands[i++])));
        int dx = 0, dy = 0;
        switch (c) {
        case 'U': dy = -1; break;
        case 'D': dy = 1; break;
        case 'L': dx = -1; break;
        case 'R': dx = 1; break;
        case 'C': drawColour_ = static_cast<int>(number(drawColour_)) & 3; continue;
        default: continue;  // blanks and anything unknown are skipped
        }
        long n = number(1);
        int x = lastX_, y = lastY_;
        drawn += line(x, y, static_cast<double>(x + dx * n), static_cast<double>(y + dy * n), drawColour_);
    }
    return drawn;
}

// Accepts the corners in any order and returns the bytes used. An area partly off the screen, or a
// buffer too small, gives nullopt with the buffer unchanged.
std::optional<int> Screen::capture(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buf) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 < 0 || y1 < 0 || x2 >= Width || y2 >= Height) return std::nullopt;
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    int need = imageBytes(w, h);
    if (need > static_cast<int>(buf.size())) return std::nullopt;
    int bits = 2 * w;
    buf[0] = static_cast<std::uint8_t>(bits & 0xFF);
    buf[1] = static_cast<std::uint8_t>(bits >> 8);
    buf[2] = static_cast<std::uint8_t>(h & 0xFF);
    buf[3] = static_cast<std::uint8_t>(h >> 8);
    int rowBytes = (w + 3) / 4;
    // The pixels are ORed in below, so old bytes must be zeroed first; this also clears the
    // padding bits.
    std::fill(buf.begin() + 4, buf.begin() + need, 0);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            int v = pixels_[(y1 + r) * Width + x1 + c];
            // The first pixel of a byte sits in its top two bits: c = 5 goes to byte 1 of the row,
            // shifted by 4.
            buf[static_cast<std::size_t>(4 + r * rowBytes + c / 4)] |=
                static_cast<std::uint8_t>(v << (6 - 2 * (c % 4)));
        }
    }
    return need;
}

// Unlike capture(), clips at all four edges. A buffer shorter than its header promises is drawn as
// far as it reaches.
void Screen::put(int x, int y, std::span<const std::uint8_t> buf, bool xorMode) {
    ImageHeader h = readImageHeader(buf);
    if (h.widthPixels <= 0 || h.height <= 0) return;
    std::size_t rowBytes = static_cast<std::size_t>((h.widthPixels + 3) / 4);
    for (int r = 0; r < h.height; ++r) {
        std::size_t rowStart = 4 + static_cast<std::size_t>(r) * rowBytes;
        if (rowStart >= buf.size()) break;
        int py = y + r;
        if (py < 0) continue;
        if (py >= Height) break;
        for (int c = 0; c < h.widthPixels; ++c) {
            std::size_t at = rowStart + static_cast<std::size_t>(c / 4);
            if (at >= buf.size()) break;
            int px = x + c;
            if (px < 0) continue;
            if (px >= Width) break;
            int v = (buf[at] >> (6 - 2 * (c % 4))) & 3;
            std::uint8_t& p = pixels_[py * Width + px];
            p = static_cast<std::uint8_t>(xorMode ? (p ^ v) : v);
        }
    }
}

// Putting the same image twice at the same place restores the pixels beneath.
void Screen::putXor(double x, double y, std::span<const std::uint8_t> buf) {
    if (isGraphics()) put(roundi(x), roundi(y), buf, true);
}

void Screen::putCopy(double x, double y, std::span<const std::uint8_t> buf) {
    if (isGraphics()) put(roundi(x), roundi(y), buf, false);
}

// Graphics pixels go through a four-entry colour table and ignore the blink. In text, a hidden
// blinking character shows as its plain background.
RgbImage Screen::render(bool blinkVisible) const {
    RgbImage img;
    if (isGraphics()) {
        img.width = Width;
        img.height = Height;
        img.pixels.resize(static_cast<std::size_t>(Width * Height));
        std::array<std::uint32_t, 4> lut{};
        for (int c = 0; c < 4; ++c) lut[static_cast<std::size_t>(c)] = graphicsRgb(palette_, background_, c);
        for (std::size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = lut[pixels_[i] & 3];
        return img;
    }
    int cols = columns();
    img.width = cols * 8;
    img.height = Height;
    img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
    for (int row = 1; row <= Rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
            const Cell& c = cell(row, col);
            bool hidden = c.fg >= 16 && !blinkVisible;
            std::uint32_t fg = textRgb(c.fg & 15), bg = textRgb(c.bg);
            const Glyph& g = glyph(c.ch);
            for (int r = 0; r < 8; ++r) {
                for (int b = 0; b < 8; ++b) {
                    bool on = !hidden && (g[static_cast<std::size_t>(r)] & (0x80 >> b));
                    img.pixels[static_cast<std::size_t>(((row - 1) * 8 + r) * img.width + (col - 1) * 8 + b)] =
                        on ? fg : bg;
                }
            }
        }
    }
    return img;
}

}  // namespace sv
