/*
 * Turns one page into a PNG: cairo paints it into an image in memory, the pixels are repacked into
 * rows for libpng, and the encoded bytes go to a FileBeside that is committed last. write_png()
 * checks the size before the image is created. pack_rows() settles on one or three bytes a pixel,
 * and encode() must declare the same choice in the PNG header. An error in libpng jumps out of
 * encode(), so whatever needs releasing is held by its callers.
 */
#include "viewer/drawing/png_file.hpp"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "machine/stock_fit.hpp"
#include "viewer/drawing/cairo_drawing.hpp"
#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/drawing/file_beside.hpp"
#include "viewer/drawing/output_format.hpp"

namespace viewer {
namespace {

constexpr int fastest_level = 1;

// Frees the libpng structures on every way out of encode_into(), also after encode() was left by a
// jump. Either pointer may still be null, which png_destroy_write_struct() accepts.
struct PngWriteRelease {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteRelease() { png_destroy_write_struct(&png, &info); }
};

// The pixels as libpng takes them, one row after another.
struct Rows {
    int width = 0;
    int height = 0;
    bool grey = true;
    std::vector<std::uint8_t> bytes;
    std::vector<png_bytep> pointers;
};

// Reads the pixel as a 32-bit number in the machine's own byte order, as cairo defines it, so the
// shifts and masks of the callers hold on any machine. memcpy avoids reading bytes through a
// pointer of another type.
std::uint32_t pixel_at(const std::uint8_t* row, int x)
{
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * static_cast<std::ptrdiff_t>(x), sizeof pixel);
    return pixel;
}

// One grey byte for each of cairo's 32-bit pixels (its blue byte); false
// when a pixel's red, green and blue differ.
bool pack_grey(const std::uint8_t* data, int stride, Rows& rows)
{
    std::uint32_t differs = 0;
    auto* out = rows.bytes.data();
    for (int y = 0; y < rows.height; ++y) {
        const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < rows.width; ++x) {
            const std::uint32_t pixel = pixel_at(row, x);
            const std::uint32_t blue = pixel & 0xFFU;
            // Multiplying by 0x010101 copies the blue byte into all three places. Pixel 0x808080
            // gives 0x808080 and leaves no difference, while 0xFF0000 has blue 0 and leaves
            // 0xFF0000. The mask drops the top byte, which CAIRO_FORMAT_RGB24 leaves unused.
            differs |= (pixel ^ (blue * 0x010101U)) & 0xFFFFFFU;
            *out++ = static_cast<std::uint8_t>(blue);
        }
    }
    return differs == 0;
}

void pack_rgb(const std::uint8_t* data, int stride, Rows& rows)
{
    auto* out = rows.bytes.data();
    for (int y = 0; y < rows.height; ++y) {
        const std::uint8_t* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < rows.width; ++x) {
            const std::uint32_t pixel = pixel_at(row, x);
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
    }
}

// Grey when every pixel is, else RGB.
Rows pack_rows(cairo_surface_t* image)
{
    // cairo may hold back drawing, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(image);
    Rows rows;
    rows.width = cairo_image_surface_get_width(image);
    rows.height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const std::uint8_t* data = cairo_image_surface_get_data(image);
    const auto pixels = static_cast<std::size_t>(rows.width) * static_cast<std::size_t>(rows.height);
    rows.bytes.resize(pixels);
    // Grey is tried first and checked in the same pass. If a pixel has colour, the buffer grows to
    // three bytes a pixel and is filled again from the start.
    rows.grey = pack_grey(data, stride, rows);
    if (!rows.grey) {
        rows.bytes.resize(3 * pixels);
        pack_rgb(data, stride, rows);
    }
    // An image 200 wide and 100 high has rows of 200 bytes in grey and 600 in RGB. The max() keeps
    // an image without rows from dividing by zero.
    const std::size_t row_bytes = rows.bytes.size() / static_cast<std::size_t>(std::max(rows.height, 1));
    for (int y = 0; y < rows.height; ++y) {
        // The pointers lead into rows.bytes, so they are set after its last resize. Moving Rows
        // keeps them valid, but a copy's pointers would still lead into the original.
        rows.pointers.push_back(rows.bytes.data() + static_cast<std::size_t>(y) * row_bytes);
    }
    return rows;
}

struct Destination {
    FileBeside* file;
    bool failed = false;
};

void write_to_file(png_structp png, png_bytep data, png_size_t length)
{
    auto* destination = static_cast<Destination*>(png_get_io_ptr(png));
    if (!destination->file->write(data, length)) {
        // Set before png_error(), which does not return, so that encode_into() can tell a failed
        // file write from an error of libpng itself.
        destination->failed = true;
        png_error(png, "write failed");
    }
}

// Given a null flush function, libpng would fall back to its own, which takes the io pointer for a
// FILE*.
void flush_nothing(png_structp) {}

// libpng reports an error by a long jump back to the setjmp here, so this
// function holds nothing that needs its destructor run.
bool encode(png_structp png, png_infop info, Rows& rows, Destination& destination)
{
    // setjmp() returns 0 when first called and another value when libpng jumps back. It has to
    // come before the other libpng calls here, since any of them may report an error.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, &destination, write_to_file, flush_nothing);
    const int colour = rows.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height), 8, colour,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG stores the resolution in whole dots a metre: 200 dots an inch is 200 / 0.0254 = 7874.02,
    // rounded to 7874.
    const auto per_metre = static_cast<png_uint_32>(std::lround(png_dots_per_inch / 0.0254));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    png_set_compression_level(png, fastest_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_write_image(png, rows.pointers.data());
    png_write_end(png, info);
    return true;
}

std::optional<std::string> encode_into(Rows& rows, FileBeside& file)
{
    PngWriteRelease handles;
    handles.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (handles.png != nullptr) {
        handles.info = png_create_info_struct(handles.png);
    }
    // info also stays null when the first structure could not be made, so this one test covers
    // both failures.
    if (handles.info == nullptr) {
        return "cannot write the PNG: out of memory";
    }
    Destination destination{&file};
    if (!encode(handles.png, handles.info, rows, destination)) {
        return destination.failed ? file.failed_write() : "cannot write the PNG";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> write_png(const Page& page, const std::filesystem::path& output)
{
    // Rounded up so that a part of a pixel at the edge is kept: at 200 dots an inch, 4.001 inches
    // is 800.2 and becomes 801 pixels.
    const double across = std::ceil(page.width * png_dots_per_inch);
    const double down = std::ceil(page.height * png_dots_per_inch);
    // The product is formed in double, where it cannot overflow as an int would. Written as a
    // negated <=, the test also refuses a size that is not a number.
    if (!(across * down <= most_png_pixels)) {
        return "a page of " + machine::size_text(page.width, page.height) +
               " is too large for a PNG at 200 dots an inch (at most 128 Mi pixels): write a PDF or an SVG";
    }
    const auto width = static_cast<int>(across);
    const auto height = static_cast<int>(down);
    const SurfaceHandle surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (auto problem = paint_page(surface.get(), png_dots_per_inch, page)) {
        return problem;
    }
    Rows rows = pack_rows(surface.get());
    FileBeside file(output);
    if (auto problem = encode_into(rows, file)) {
        return problem;
    }
    // Reached only when the encoding succeeded, so an incomplete picture does not take the
    // output's name.
    return file.commit();
}

}  // namespace viewer
