/*
 * Draws laid-out pages with cairo and delivers them as one PDF or as an SVG or PNG file per page.
 * The drawing code works in inches throughout; the scale set on the context turns them into points
 * or pixels. PDF and SVG bytes stream into a FileBeside while cairo draws, so the surface has to
 * be finished before the file is committed. PNG bytes are gathered in memory first, because the
 * resolution is added to them before the file is opened. Problems travel back as optional texts,
 * where none means success.
 */
#include "viewer/page_files.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>

#include "viewer/cairo_handles.hpp"
#include "viewer/file_beside.hpp"
#include "viewer/page_painter.hpp"
#include "viewer/png_resolution.hpp"

namespace viewer {
namespace {

constexpr double points_per_inch = 72.0;

// Cairo calls this with each piece of output; the error status it returns puts the surface in an
// error state, which is how a failed write reaches finish.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<FileBeside*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::optional<std::string> drawing_problem(cairo_status_t status)
{
    if (status == CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return std::string("cannot draw the pages: ") + cairo_status_to_string(status);
}

// Draws on the surface in inches and reports what went wrong.
template <typename Drawing>
std::optional<std::string> draw(cairo_surface_t* surface, double units_per_inch, Drawing drawing)
{
    const ContextHandle context(cairo_create(surface));
    cairo_scale(context.get(), units_per_inch, units_per_inch);
    PagePainter painter(context.get());
    drawing(context.get(), painter);
    return drawing_problem(cairo_status(context.get()));
}

// Writes out what the surface still holds.
std::optional<std::string> finish(cairo_surface_t* surface)
{
    cairo_surface_finish(surface);
    return drawing_problem(cairo_surface_status(surface));
}

// A write that failed shows as the file's problem, which says more than
// the drawing's.
std::optional<std::string> finish_into(cairo_surface_t* surface, FileBeside& file,
                                       std::optional<std::string> drawn)
{
    // Finishing makes cairo send its last bytes through write_to_file, so a commit before it would
    // put a truncated file in place.
    auto finished = finish(surface);
    if (auto written = file.commit()) {
        return written;
    }
    return drawn ? drawn : finished;
}

// Needs at least one page, since the surface is created with the first page's size; write_pages
// turns an empty list away beforehand.
std::optional<std::string> write_pdf(std::span<const Page> pages, const std::filesystem::path& output)
{
    // Declared before the surface so that it is destroyed after it: the surface keeps a pointer to
    // this object and may write through it until it is gone.
    FileBeside file(output);
    const Page& first = pages.front();
    const SurfaceHandle surface(cairo_pdf_surface_create_for_stream(
        write_to_file, &file, first.width * points_per_inch, first.height * points_per_inch));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "tagview");
    auto drawn = draw(surface.get(), points_per_inch, [&](cairo_t* context, PagePainter& painter) {
        for (const auto& page : pages) {
            // Cairo takes a new size only before anything is drawn on the current page, so this
            // stands ahead of the painting. The first page gets its size a second time, which
            // changes nothing.
            cairo_pdf_surface_set_size(surface.get(), page.width * points_per_inch, page.height * points_per_inch);
            painter.paint(page);
            // Ends the page and leaves a blank one for the next round; without it all pages would
            // be drawn on top of one another.
            cairo_show_page(context);
        }
    });
    return finish_into(surface.get(), file, std::move(drawn));
}

std::optional<std::string> write_svg(const Page& page, const std::filesystem::path& output)
{
    FileBeside file(output);
    const SurfaceHandle surface(cairo_svg_surface_create_for_stream(
        write_to_file, &file, page.width * points_per_inch, page.height * points_per_inch));
    // The width and height above are numbers of points, so the document must say so to come out at
    // true size: a page 4 inches wide is written as 288pt.
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
    auto drawn = draw(surface.get(), points_per_inch, [&](cairo_t*, PagePainter& painter) { painter.paint(page); });
    return finish_into(surface.get(), file, std::move(drawn));
}

std::optional<std::string> write_png(const Page& page, const std::filesystem::path& output)
{
    // Rounded up so that a part of a pixel at the right or bottom edge still gets a whole one:
    // 812.4 becomes 813.
    const auto width = static_cast<int>(std::ceil(page.width * png_dots_per_inch));
    const auto height = static_cast<int>(std::ceil(page.height * png_dots_per_inch));
    const SurfaceHandle surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    std::string png;
    auto problem = draw(surface.get(), png_dots_per_inch, [&](cairo_t*, PagePainter& painter) {
        painter.paint(page);
    });
    if (!problem) {
        problem = drawing_problem(cairo_surface_write_to_png_stream(surface.get(), append_to_string, &png));
    }
    if (problem) {
        return problem;
    }
    png = with_resolution(std::move(png), png_dots_per_inch);
    FileBeside file(output);
    file.write(png.data(), png.size());
    return file.commit();
}

}  // namespace

std::optional<std::string> write_pages(std::span<const Page> pages, const std::filesystem::path& output,
                                       OutputFormat format)
{
    if (pages.empty()) {
        return "nothing to draw";
    }
    if (format == OutputFormat::pdf) {
        return write_pdf(pages, output);
    }
    // The first problem ends the loop, so files written for earlier pages stay and later pages are
    // not tried.
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const auto file = page_file(output, index);
        auto problem = format == OutputFormat::svg ? write_svg(pages[index], file) : write_png(pages[index], file);
        if (problem) {
            return problem;
        }
    }
    return std::nullopt;
}

}  // namespace viewer
