#include "box_export/label_picture.hpp"

#include <cstdio>

#include <cairo-svg.h>
#include <cairo.h>

#include "box_export/box_exports.hpp"
#include "viewer/drawing/cairo_drawing.hpp"
#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/stream/command_set.hpp"

namespace box_export {
namespace {

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The label's characters as SVG text over the drawn ink, transparent and
// stretched over the cells they were printed in: a reader of the picture
// can select, copy and search them where they stand.
std::string text_layer(const viewer::Page& page)
{
    std::string layer = "<g class=\"label-text\" fill-opacity=\"0\" font-family=\"monospace\">\n";
    for (const auto& text : page.texts) {
        if (text.length == 0 || text.text.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        const double line = 1.0 / 6 * viewer::points_per_inch;
        char place[160];
        std::snprintf(place, sizeof place,
                      "<text x=\"%.2f\" y=\"%.2f\" font-size=\"%.2f\" textLength=\"%.2f\" "
                      "lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\">",
                      text.left * viewer::points_per_inch, text.top * viewer::points_per_inch + line * 0.8, line,
                      text.length * text.advance * viewer::points_per_inch);
        layer += place;
        layer += html_text(text.text);
        layer += "</text>\n";
    }
    return layer + "</g>\n";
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
    std::string svg;
    {
        const viewer::SurfaceHandle surface(cairo_svg_surface_create_for_stream(
            append_to_string, &svg, page.width * viewer::points_per_inch, page.height * viewer::points_per_inch));
        cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
        if (viewer::paint_page(surface.get(), viewer::points_per_inch, page)) {
            return std::nullopt;
        }
        cairo_surface_finish(surface.get());
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            return std::nullopt;
        }
    }
    const auto end = svg.rfind("</svg>");
    if (end == std::string::npos) {
        return std::nullopt;
    }
    svg.insert(end, text_layer(page));
    return svg;
}

}  // namespace box_export
