/*
 * Decodes the printer bytes into pages and paints the first one on a cairo SVG surface whose
 * output is gathered in a string. A failure at any checked step gives no picture instead of a
 * partial one.
 */
#include "box_export/label_picture.hpp"

#include <cairo-svg.h>
#include <cairo.h>

#include "viewer/drawing/cairo_drawing.hpp"
#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/stream/command_set.hpp"

namespace box_export {
namespace {

// Cairo hands over the document in pieces, so each is added to the end of the string behind
// `closure`.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<std::string> label_svg(std::span<const std::uint8_t> label, std::string_view printer_kind)
{
    viewer::RenderSettings settings;
    settings.command_set = viewer::command_set_named(printer_kind);
    const auto pages = viewer::pages_of(label, settings);
    if (pages.empty()) {
        return std::nullopt;
    }
    const viewer::Page& page = pages.front();
    // Declared outside the block so that it outlives the surface, which writes into it until it is
    // finished.
    std::string svg;
    {
        const viewer::SurfaceHandle surface(cairo_svg_surface_create_for_stream(
            append_to_string, &svg, page.width * viewer::points_per_inch, page.height * viewer::points_per_inch));
        cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
        if (viewer::paint_page(surface.get(), viewer::points_per_inch, page)) {
            return std::nullopt;
        }
        // Finishing writes out the rest of the document, so the status is checked only afterwards
        // and the string is complete only from here on.
        cairo_surface_finish(surface.get());
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
    }
    return svg;
}

}  // namespace box_export
