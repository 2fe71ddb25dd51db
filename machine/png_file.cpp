#include "machine/png_file.h"

#include "machine/output_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace sv {

namespace {

// libpng's writes go through here, so a failing one ends the image.
void writeOrFail(png_structp png, png_bytep data, png_size_t length) {
    auto& out = *static_cast<OutputFile*>(png_get_io_ptr(png));
    if (!out.write({reinterpret_cast<const char*>(data), length})) png_error(png, "write failed");
}
void flushFile(png_structp) {}

// The one encoder: `bytes` holds the rows one after another, `channels`
// bytes a pixel (3: RGB, 4: RGBA). libpng reports faults by longjmp back
// to here, past nothing that needs destroying but its two handles.
bool encode(const std::string& path, int width, int height, int channels, std::span<const std::uint8_t> bytes) {
    if (width <= 0 || height <= 0 ||
        bytes.size() !=
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels))
        return false;
    OutputFile out;  // a temporary beside `path`, renamed over it when whole
    if (!out.open(path).empty()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;  // the temporary goes with `out`
    }
    png_set_write_fn(png, &out, writeOrFail, flushFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(bytes.data() + static_cast<std::size_t>(y) * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.finish().empty();  // the last of the data is written here
}

}  // namespace

bool writePng(const std::string& path, const RgbImage& image) {
    std::vector<std::uint8_t> bytes(image.pixels.size() * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        bytes[i * 3] = static_cast<std::uint8_t>(p >> 16);
        bytes[i * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
        bytes[i * 3 + 2] = static_cast<std::uint8_t>(p);
    }
    return encode(path, image.width, image.height, 3, bytes);
}

bool writeRgbaPng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba) {
    return encode(path, width, height, 4, rgba);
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

}  // namespace sv
