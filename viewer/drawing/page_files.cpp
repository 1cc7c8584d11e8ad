/*
 * Draws pages with cairo into files or into memory. open_page_writer chooses between a sink that
 * keeps one PDF surface open over all its pages and one that completes a file for each page. SVG
 * and PDF bytes reach a FileBeside through a callback, and the file is committed only when both
 * the drawing and the finishing of the surface went well. The first problem is kept, and it stops
 * the pages that follow.
 */
#include "viewer/drawing/page_files.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "viewer/drawing/cairo_drawing.hpp"
#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/drawing/file_beside.hpp"
#include "viewer/drawing/page_painter.hpp"
#include "viewer/drawing/png_file.hpp"

namespace viewer {
namespace {

constexpr const char* creator = "tagview";

// The closure is the FileBeside given when the surface was made. A failed write is returned as an
// error status, which cairo keeps on the surface, so it shows up when the surface is finished.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<FileBeside*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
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
                                       const std::optional<std::string>& drawn)
{
    // Finishing comes first even when the drawing failed, because cairo may write its remaining
    // bytes only now and the file can tell of a failed write only after that.
    auto finished = finish(surface);
    if (!drawn && !finished) {
        return file.commit();
    }
    if (auto written = file.failed_write()) {
        return written;
    }
    return drawn ? drawn : finished;
}

std::optional<std::string> write_svg(const Page& page, const std::filesystem::path& output)
{
    // Declared before the surface, so that it is destroyed after it: the surface holds its address
    // and writes to it.
    FileBeside file(output);
    const SurfaceHandle surface(cairo_svg_surface_create_for_stream(write_to_file, &file, page.width * points_per_inch,
                                                                    page.height * points_per_inch));
    // The width and height above are in points, so the document's unit is set to match them.
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
    auto drawn = paint_page(surface.get(), points_per_inch, page);
    return finish_into(surface.get(), file, drawn);
}

// Every page into one PDF, each page drawn as it comes and let go.
class PdfBook final : public PageWriter {
public:
    explicit PdfBook(const std::filesystem::path& output) : file_(output) {}

    void take(Page page) override
    {
        if (problem_) {
            return;
        }
        // Cairo wants a size when the surface is made, so opening waits for the first page. Later
        // pages may differ in size, which has to be set before anything is drawn on them.
        if (!surface_) {
            open(page);
        } else {
            cairo_pdf_surface_set_size(surface_.get(), page.width * points_per_inch, page.height * points_per_inch);
        }
        painter_->paint(page);
        cairo_show_page(context_.get());
        problem_ = drawing_problem(cairo_status(context_.get()));
    }

    [[nodiscard]] const std::optional<std::string>& problem() const override { return problem_; }

    std::optional<std::string> close() override
    {
        // No surface means that no page was taken; the file is then left uncommitted.
        if (!surface_) {
            return problem_ ? problem_ : "nothing to draw";
        }
        // The painter holds a bare pointer to the context and goes first; the context is let go
        // before its surface is finished.
        painter_.reset();
        context_.reset();
        return finish_into(surface_.get(), file_, problem_);
    }

private:
    void open(const Page& first)
    {
        surface_.reset(cairo_pdf_surface_create_for_stream(write_to_file, &file_, first.width * points_per_inch,
                                                           first.height * points_per_inch));
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, creator);
        context_.reset(cairo_create(surface_.get()));
        // PagePainter draws in inches while the surface counts in points. The scale holds for
        // every page, since the one context serves them all.
        cairo_scale(context_.get(), points_per_inch, points_per_inch);
        painter_ = std::make_unique<PagePainter>(context_.get());
    }

    // Members are destroyed from the last to the first, so the file outlives the surface. That
    // order matters when the book is dropped without close, as cairo then finishes the surface and
    // still writes to the file.
    FileBeside file_;
    SurfaceHandle surface_;
    ContextHandle context_;
    std::unique_ptr<PagePainter> painter_;
    std::optional<std::string> problem_;
};

// A PNG or SVG file for each page, in place as it comes.
class PageFiles final : public PageWriter {
public:
    PageFiles(std::filesystem::path output, OutputFormat format) : output_(std::move(output)), format_(format) {}

    void take(Page page) override
    {
        if (!problem_) {
            // The index moves on with each page tried: the first page gets index 0 and the plain
            // name, the third gets index 2 and the ending -3.
            problem_ = write_page_file(page, page_file(output_, pages_++), format_);
        }
    }

    [[nodiscard]] const std::optional<std::string>& problem() const override { return problem_; }

    std::optional<std::string> close() override
    {
        if (pages_ == 0 && !problem_) {
            return "nothing to draw";
        }
        return problem_;
    }

private:
    std::filesystem::path output_;
    OutputFormat format_;
    std::size_t pages_ = 0;
    std::optional<std::string> problem_;
};

}  // namespace

std::unique_ptr<PageWriter> open_page_writer(const std::filesystem::path& output, OutputFormat format)
{
    if (format == OutputFormat::pdf) {
        return std::make_unique<PdfBook>(output);
    }
    return std::make_unique<PageFiles>(output, format);
}

std::optional<std::string> write_page_file(const Page& page, const std::filesystem::path& file, OutputFormat format)
{
    // This decides between SVG and PNG alone; PDF output goes through PdfBook.
    return format == OutputFormat::svg ? write_svg(page, file) : write_png(page, file);
}

PagePdf one_page_pdf(const Page& page)
{
    PagePdf pdf;
    const SurfaceHandle surface(cairo_pdf_surface_create_for_stream(
        append_to_string, &pdf.bytes, page.width * points_per_inch, page.height * points_per_inch));
    // Has to come before any drawing. Later PDF versions allow object streams and cross-reference
    // streams, which take_apart does not read.
    cairo_pdf_surface_restrict_to_version(surface.get(), CAIRO_PDF_VERSION_1_4);
    pdf.problem = paint_page(surface.get(), points_per_inch, page);
    // The surface is finished whatever the drawing gave, but a problem of the drawing came first
    // and is not replaced.
    if (auto finished = finish(surface.get()); !pdf.problem) {
        pdf.problem = std::move(finished);
    }
    if (pdf.problem) {
        pdf.bytes.clear();
    }
    return pdf;
}

}  // namespace viewer
