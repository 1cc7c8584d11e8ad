/*
 * Paints a page on a cairo surface through a context of its own, and turns cairo's status codes
 * into problem texts, with nothing returned for success.
 */
#include "viewer/drawing/cairo_drawing.hpp"

#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/drawing/page_painter.hpp"

namespace viewer {

std::optional<std::string> drawing_problem(cairo_status_t status)
{
    if (status == CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return std::string("cannot draw the pages: ") + cairo_status_to_string(status);
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::optional<std::string> paint_page(cairo_surface_t* surface, double units_per_inch, const Page& page)
{
    const ContextHandle context(cairo_create(surface));
    // From here on one unit is an inch: at 72 units per inch, half an inch covers 36.
    cairo_scale(context.get(), units_per_inch, units_per_inch);
    PagePainter painter(context.get());
    painter.paint(page);
    // A cairo context keeps its first error, so one check after all the painting is enough.
    return drawing_problem(cairo_status(context.get()));
}

}  // namespace viewer
