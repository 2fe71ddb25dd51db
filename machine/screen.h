// The screen model: a 25-row colour text screen of 40 or 80 columns and a
// 320 x 200 four-colour graphics screen, with image capture and puts and the
// draw-string pen. Pure: no clock, no costs, no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sv {

// Blinking text (foreground 16 and above) shows in the first half of each
// period, about 1.9 times a second, in the window, the browser and videos alike.
constexpr double BlinkPeriod = 1 / 1.9;
bool blinkVisibleAt(double seconds);

enum class ScreenMode { Text40, Text80, Graphics };

// Round to the nearest integer, halves away from zero.
int roundi(double v);

struct Cell {
    std::uint8_t ch = ' ';  // code page 437
    std::uint8_t fg = 7;    // 0-31, 16 and above blink
    std::uint8_t bg = 0;    // 0-15
};

// Image buffer layout: bytes 0-1 width in bits (2 x pixels), bytes 2-3 height
// in rows, little-endian; then the rows top first, each starting on a new byte,
// four pixels a byte, leftmost pixel in the two highest bits.
struct ImageHeader {
    int widthPixels = 0;
    int height = 0;
};
ImageHeader readImageHeader(std::span<const std::uint8_t> buf);
// Bytes a w x h capture needs: 4 + h * ceil(w / 4).
int imageBytes(int widthPixels, int height);

// Bresenham's line from (x1, y1) to (x2, y2): visit(x, y) for each of its
// points in order, both ends included, and at most `limit` points.
template <class Visit>
void walkLine(int x1, int y1, int x2, int y2, Visit&& visit, int limit = 100000) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int points = 0; points < limit; ++points) {
        visit(x1, y1);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// Pixels of a rendered screen, 0xRRGGBB each.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class Screen {
public:
    static constexpr int Rows = 25;
    static constexpr int Width = 320;
    static constexpr int Height = 200;

    Screen();

    // Modes. Each clears the screen; graphics mode sets background 0, palette 1.
    void textMode(int columns);  // 40 or 80
    void graphicsMode();
    void cls();

    // Text colours (text modes; in graphics mode the foreground is ignored).
    void color(int fg);
    void color(int fg, int bg);
    // Graphics colours: background and palette (even: palette 0, odd: palette 1).
    void graphicsColor(int background, int palette);

    void locate(int row, int col);  // 1-based
    // Prints code-page-437 text at the cursor, wrapping and scrolling.
    void print(std::string_view text, bool lineEnd = false);
    void printNumber(long value, bool lineEnd = false);
    void newline();

    // " 5 ", "-5 ": the screen's number format.
    static std::string formatNumber(long value);
    // Picture "#", "##", "###"...: rounded, right-aligned in that many columns
    // (a number too wide is printed whole, preceded by '%').
    static std::string formatUsing(std::string_view picture, double value);

    // Graphics. Points off the screen are ignored; reals are rounded.
    // Each returns how many pixels it actually wrote (the cost basis).
    int plot(double x, double y, int colour = 3);
    int point(int x, int y) const;  // colour 0-3, or -1 off the screen
    int line(double x1, double y1, double x2, double y2, int colour);
    int lineTo(double x2, double y2, int colour);  // from the last point
    int draw(std::string_view commands);
    // Captures (x1, y1)-(x2, y2), both included, into buf. Returns the bytes
    // the image takes, or nullopt when the rectangle is off the screen or does
    // not fit (nothing is written then).
    std::optional<int> capture(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buf);
    void putXor(double x, double y, std::span<const std::uint8_t> buf);
    void putCopy(double x, double y, std::span<const std::uint8_t> buf);

    // State, for backends, dumps and tests.
    ScreenMode mode() const { return mode_; }
    bool isGraphics() const { return mode_ == ScreenMode::Graphics; }
    int columns() const { return mode_ == ScreenMode::Text80 ? 80 : 40; }
    const Cell& cell(int row, int col) const;  // 1-based
    std::uint8_t pixel(int x, int y) const { return pixels_[y * Width + x]; }
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    int palette() const { return palette_; }
    int background() const { return background_; }
    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    int foreground() const { return fg_; }
    std::pair<int, int> lastPoint() const { return {lastX_, lastY_}; }

    // A few words on what a graphics screen shows ("the show is running"),
    // for those who cannot see it; cleared with the screen.
    void describe(std::string words) { description_ = std::move(words); }
    const std::string& description() const { return description_; }

    // Renders the screen one pixel per font pixel: 320 x 200 in graphics mode
    // and 40-column text, 640 x 200 in 80-column text.
    RgbImage render(bool blinkVisible) const;

private:
    void put(int x, int y, std::span<const std::uint8_t> buf, bool xorMode);
    void setPixel(int x, int y, int colour);
    void putChar(std::uint8_t ch);
    void scroll();
    void drawGlyph(int row, int col, std::uint8_t ch);

    ScreenMode mode_ = ScreenMode::Text40;
    std::array<Cell, Rows * 80> cells_{};

    std::vector<std::uint8_t> pixels_;
    int row_ = 1, col_ = 1;
    int fg_ = 7, bg_ = 0;
    int palette_ = 1, background_ = 0;
    int lastX_ = 0, lastY_ = 0;
    int drawColour_ = 3;
    std::string description_;
};

// Whether `a` and `b` render to the same pixels (the cursor, the colours of
// the next print and the pen do not show).
bool samePicture(const Screen& a, const Screen& b);

// The standard 16 text colours and the two graphics palettes.
std::uint32_t textRgb(int colour);
std::uint32_t graphicsRgb(int palette, int background, int colour);

}  // namespace sv
