#include "box_export/label_picture.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include <cairo-svg.h>
#include <cairo.h>

#include "box_export/box_exports.hpp"
#include "viewer/drawing/cairo_drawing.hpp"
#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/drawing/page_painter.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/stream/command_set.hpp"
#include "viewer/stream/paper_units.hpp"

namespace box_export {
namespace {

// Over the ink, each run's text spans its whole line, to be selected
// easily; as the ink, its capitals are as tall as the head's (7/72 inch,
// DejaVu Sans Mono's capitals being 0.73 of its size) on the line's
// baseline, superscript and subscript two thirds of that, in the upper or
// lower part of the cell, as the viewer paints them.
constexpr double line_height = 1.0 / 6 * viewer::points_per_inch;
constexpr double font_capital = 0.73;

// A length in points to a tenth, as %.1f writes it.
void put_number(std::string& out, double value)
{
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, 1);
    out.append(digits.data(), end.ptr);
}

struct TextShape {
    double size = 0;      // points
    double baseline = 0;  // below the line's top, points
};

TextShape shape_of(const viewer::PlacedText& text, LabelDrawing drawing)
{
    if (drawing == LabelDrawing::ink) {
        return {line_height, line_height * 0.8};
    }
    constexpr double capital = viewer::capital_height_inch * viewer::points_per_inch;
    constexpr double small = capital * 2 / 3;
    switch (text.style.script) {
    case viewer::Script::superscript: return {small / font_capital, small};
    case viewer::Script::subscript:
        return {small / font_capital, viewer::cell_height_inch * viewer::points_per_inch / 3 + small};
    case viewer::Script::normal: break;
    }
    return {capital / font_capital, capital};
}

// The label's characters as SVG text, each run stretched over the cells it
// was printed in: transparent over the drawn ink, or the ink itself (the
// emphasised and double-struck runs bold).
std::string text_layer(const viewer::Page& page, LabelDrawing drawing)
{
    const bool ink = drawing == LabelDrawing::ink;
    std::string layer = std::string("<g class=\"label-text\" ") + (ink ? "fill-opacity=\"0\"" : "fill=\"#111\"") +
                        " font-family=\"'" + viewer::print_font_family + "', monospace\" xml:space=\"preserve\">\n";
    for (const auto& text : page.texts) {
        if (text.length == 0 || text.text.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        const bool bold = !ink && (text.style.emphasised || text.style.double_strike);
        const auto shape = shape_of(text, drawing);
        layer += "<text x=\"";
        put_number(layer, text.left * viewer::points_per_inch);
        layer += "\" y=\"";
        put_number(layer, text.top * viewer::points_per_inch + shape.baseline);
        layer += "\" font-size=\"";
        put_number(layer, shape.size);
        layer += "\" textLength=\"";
        put_number(layer, text.length * text.advance * viewer::points_per_inch);
        layer += bold ? "\" font-weight=\"bold\"" : "\"";
        layer += " lengthAdjust=\"spacingAndGlyphs\">";
        layer += html_text(text.text);
        layer += "</text>\n";
    }
    return layer + "</g>\n";
}

std::optional<std::string> ink_svg(const viewer::Page& page)
{
    std::string svg;
    {
        const viewer::SurfaceHandle surface(cairo_svg_surface_create_for_stream(viewer::append_to_string, &svg,
                                                                                page.width * viewer::points_per_inch,
                                                                                page.height * viewer::points_per_inch));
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
    svg.insert(end, text_layer(page, LabelDrawing::ink));
    return svg;
}

// The label's outlines, white on the strip's backing, and its text. The
// picture is as tall as the print or the labels it stands on, whichever
// ends lower: the strip's page past them is blank.
std::string text_svg(const viewer::Page& page)
{
    double bottom = 0;
    for (const auto& frame : page.labels) {
        bottom = std::max(bottom, frame.top + frame.height);
    }
    for (const auto& text : page.texts) {
        bottom = std::max(bottom, text.top + 1.0 / 6);
    }
    const double width = page.width * viewer::points_per_inch;
    const double height = std::min(page.height, bottom + 1.0 / 12) * viewer::points_per_inch;
    char head[300];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.1fpt\" height=\"%.1fpt\" viewBox=\"0 0 %.1f "
                  "%.1f\">\n",
                  width, height, width, height);
    std::string svg = head;
    if (page.strip_width) {
        char strip[120];
        std::snprintf(strip, sizeof strip, "<rect width=\"%.1f\" height=\"%.1f\" fill=\"#f0f0f0\"/>\n",
                      *page.strip_width * viewer::points_per_inch, height);
        svg += strip;
    }
    for (const auto& frame : page.labels) {
        char outline[200];
        std::snprintf(outline, sizeof outline,
                      "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"#fff\" "
                      "stroke=\"#999\" stroke-width=\"0.5\"/>\n",
                      frame.left * viewer::points_per_inch, frame.top * viewer::points_per_inch,
                      frame.width * viewer::points_per_inch, frame.height * viewer::points_per_inch,
                      page.corner_radius * viewer::points_per_inch);
        svg += outline;
    }
    svg += text_layer(page, LabelDrawing::text);
    return svg + "</svg>\n";
}

}  // namespace

std::optional<std::string> label_svg(std::span<const std::uint8_t> label, std::string_view printer_kind,
                                     LabelDrawing drawing)
{
    viewer::RenderSettings settings;
    settings.command_set = viewer::command_set_named(printer_kind);
    const auto pages = viewer::pages_of(label, settings);
    if (pages.empty()) {
        return std::nullopt;
    }
    if (drawing == LabelDrawing::text) {
        return text_svg(pages.front());
    }
    return ink_svg(pages.front());
}

}  // namespace box_export
