// Draws a page of label stock with cairo, in inches: the backing or the
// sheet, the label outlines, and the text as the head struck it, with a
// monospace font stretched to the printer's pitch and character height.
// Every strike is text in the font, but only the first stands for the
// characters: a PDF can be searched and copied, and copies each character
// once however often the head struck it.
#pragma once

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "viewer/stream/page_layout.hpp"

namespace viewer {

inline constexpr const char* print_font_family = "DejaVu Sans Mono";

// Extra strikes: emphasised print repeats each column 1/120 inch to the
// right, double-strike repeats the line 1/216 inch lower.
inline constexpr double emphasis_offset = 1.0 / 120.0;
inline constexpr double double_strike_offset = 1.0 / 216.0;
// Super- and subscript characters are two thirds of the full height, in the
// upper or lower two thirds of the line.
inline constexpr double script_scale = 2.0 / 3.0;

// Whether any text of the page is struck more than once.
[[nodiscard]] bool has_extra_strikes(const Page& page);

class PagePainter {
public:
    // The context's user space must be in inches.
    explicit PagePainter(cairo_t* context);

    void paint(const Page& page);

private:
    struct FontShape {
        double advance = 0.6;   // width of a character per unit of font size
        double capital = 0.73;  // height of a capital per unit of font size
    };

    [[nodiscard]] FontShape measure_font() const;
    void paint_paper(const Page& page);
    void paint_tractor_holes(const Page& page, double strip_width);
    void paint_outlines(const Page& page);
    void paint_strokes(const Page& page);
    void trace_frame(const Frame& frame, double radius);
    void paint_text(const PlacedText& text);
    void strike_again(const std::string& text, double x, double y,
                      const std::vector<std::pair<double, double>>& offsets);

    cairo_t* context_;
    FontShape font_;
    Strikes strikes_ = Strikes::all;
};

}  // namespace viewer
