// Screen dumps: PNG pixels, the text grid and its attributes.
#include "hosts/headless/dump.h"

#include "machine/cp437.h"

#include <png.h>

#include <cstdio>
#include <fstream>

namespace sv {

namespace {

// libpng's writes go through here, so a failing one ends the image.
void writeOrFail(png_structp png, png_bytep data, png_size_t length) {
    if (std::fwrite(data, 1, length, static_cast<std::FILE*>(png_get_io_ptr(png))) != length)
        png_error(png, "write failed");
}
void flushFile(png_structp png) { std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))); }

}  // namespace

bool writePng(const std::string& path, const RgbImage& image) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before the jump point: a failed write jumps back past nothing
    // that needs destroying.
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_set_write_fn(png, f, writeOrFail, flushFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;  // the last of the data is written here
}

std::optional<RgbImage> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> data(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    RgbImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = (std::uint32_t(data[i * 3]) << 16) | (std::uint32_t(data[i * 3 + 1]) << 8) | data[i * 3 + 2];
    return out;
}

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
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return !out.fail();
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
