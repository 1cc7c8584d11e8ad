/*
 * Draws a page on a cairo context whose unit is taken to be one inch. The constructor selects the
 * print font and measures it, and paint_text uses the measure to stretch each text to its own
 * advance and height. Paper and outlines come first, unless the page is ink only, then the texts,
 * then the strokes, as later drawing covers earlier. paint keeps the page's choice of strikes, by
 * which paint_text draws the first strike, the extra ones or both. strike_again relies on the font
 * matrix that paint_text has just set.
 */
#include "viewer/drawing/page_painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/stream/paper_units.hpp"

namespace viewer {
namespace {

constexpr double tractor_hole_pitch = 0.5;
constexpr double tractor_hole_radius = 5.0 / 64.0;
constexpr double outline_width = 0.5 / 72.0;  // half a point
constexpr double stroke_width = 0.25 / 72.0;  // the calibration sheet's marks

// 0 is black and 1 is white.
struct Grey {
    double level;
};
constexpr Grey white{1.0};
constexpr Grey backing{0.94};
constexpr Grey used_label{0.86};
constexpr Grey outline{0.6};
constexpr Grey tractor_hole{0.78};
constexpr Grey ink{0.0};

void use(cairo_t* context, Grey grey)
{
    cairo_set_source_rgb(context, grey.level, grey.level, grey.level);
}

// Where the baseline sits below the line's top, and the character height.
std::pair<double, double> baseline_and_height(Script script)
{
    // Where baseline and height are equal, the capitals reach up to the line's top. A subscript
    // has the same small height as a superscript but sits a third of a cell lower.
    const double small = capital_height_inch * script_scale;
    switch (script) {
    case Script::superscript: return {small, small};
    case Script::subscript: return {cell_height_inch / 3.0 + small, small};
    case Script::normal: break;
    }
    return {capital_height_inch, capital_height_inch};
}

// The plain strike comes first, so more than one offset means extra strikes. Emphasis with double
// strike gives four: plain, moved in x, moved in y, and moved in both.
std::vector<std::pair<double, double>> strike_offsets(const PrintStyle& style)
{
    std::vector<std::pair<double, double>> offsets{{0.0, 0.0}};
    if (style.emphasised) {
        offsets.emplace_back(emphasis_offset, 0.0);
    }
    if (style.double_strike) {
        // A copy, as adding to `offsets` while walking it could move its storage under the loop.
        const auto struck = offsets;
        for (const auto& [dx, dy] : struck) {
            offsets.emplace_back(dx, dy + double_strike_offset);
        }
    }
    return offsets;
}

// The glyphs of the characters that leave ink: a blank strikes nothing.
std::vector<cairo_glyph_t> inked_glyphs(cairo_scaled_font_t* font, double x, double y, const std::string& text)
{
    cairo_glyph_t* first_glyph = nullptr;
    int glyph_count = 0;
    cairo_text_cluster_t* first_cluster = nullptr;
    int cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    const auto status =
        cairo_scaled_font_text_to_glyphs(font, x, y, text.c_str(), static_cast<int>(text.size()), &first_glyph,
                                         &glyph_count, &first_cluster, &cluster_count, &flags);
    // cairo allocates both arrays, as the pointers passed are null. The handles take them before
    // the status is looked at, so every way out frees them.
    const GlyphsHandle glyphs(first_glyph);
    const ClustersHandle clusters(first_cluster);
    std::vector<cairo_glyph_t> inked;
    // The walk below goes forward through text and glyphs together, which does not fit clusters in
    // backward order; such a text gets no extra strikes.
    if (status != CAIRO_STATUS_SUCCESS || (flags & CAIRO_TEXT_CLUSTER_FLAG_BACKWARD) != 0) {
        return inked;
    }
    const std::span<const cairo_glyph_t> all(glyphs.get(), static_cast<std::size_t>(glyph_count));
    std::size_t byte = 0;
    std::size_t glyph = 0;
    for (const auto& cluster :
         std::span<const cairo_text_cluster_t>(clusters.get(), static_cast<std::size_t>(cluster_count))) {
        const auto bytes = static_cast<std::size_t>(cluster.num_bytes);
        const auto count = static_cast<std::size_t>(cluster.num_glyphs);
        if (glyph + count > all.size() || byte + bytes > text.size()) {
            break;
        }
        // True if the cluster has a byte other than a space. In "A B", with one byte to a cluster,
        // the search from byte 1 finds B at 2, which is not below 1 + 1, so the blank is left out.
        // When nothing is found, npos fails the test as well.
        if (text.find_first_not_of(' ', byte) < byte + bytes) {
            const auto strike = all.subspan(glyph, count);
            inked.insert(inked.end(), strike.begin(), strike.end());
        }
        byte += bytes;
        glyph += count;
    }
    return inked;
}

}  // namespace

// The face has to be selected before the measuring, which uses the context's current one.
PagePainter::PagePainter(cairo_t* context) : context_(context)
{
    cairo_select_font_face(context_, print_font_family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    font_ = measure_font();
}

// Measured at size 1, the results serve as divisors for any size wanted, and the restore keeps
// that size out of later drawing. The advance of one letter stands for them all, which suits a
// font of fixed pitch.
PagePainter::FontShape PagePainter::measure_font() const
{
    cairo_save(context_);
    cairo_set_font_size(context_, 1.0);
    cairo_text_extents_t capital{};
    cairo_text_extents(context_, "H", &capital);
    cairo_text_extents_t letter{};
    cairo_text_extents(context_, "M", &letter);
    cairo_restore(context_);
    FontShape shape;
    // paint_text divides by both values, so a measure of zero is not taken over and the defaults
    // of FontShape stay.
    if (letter.x_advance > 0 && capital.height > 0) {
        shape.advance = letter.x_advance;
        shape.capital = capital.height;
    }
    return shape;
}

void PagePainter::paint(const Page& page)
{
    strikes_ = page.strikes;
    if (!page.ink_only) {
        paint_paper(page);
        paint_outlines(page);
    }
    use(context_, ink);
    for (const auto& text : page.texts) {
        if (text.clip) {
            // cairo_clip can only narrow the clip, so the restore is what frees the next text from
            // it.
            cairo_save(context_);
            cairo_rectangle(context_, text.clip->left, text.clip->top, text.clip->width, text.clip->height);
            cairo_clip(context_);
            paint_text(text);
            cairo_restore(context_);
        } else {
            paint_text(text);
        }
    }
    paint_strokes(page);
}

// Uses the ink colour that paint has set, whichever strikes the page asks for.
void PagePainter::paint_strokes(const Page& page)
{
    if (page.strokes.empty()) {
        return;
    }
    for (const auto& stroke : page.strokes) {
        cairo_move_to(context_, stroke.x1, stroke.y1);
        cairo_line_to(context_, stroke.x2, stroke.y2);
    }
    cairo_set_line_width(context_, stroke_width);
    cairo_stroke(context_);
}

void PagePainter::paint_paper(const Page& page)
{
    use(context_, white);
    cairo_paint(context_);
    if (page.strip_width) {
        use(context_, backing);
        cairo_rectangle(context_, 0, 0, *page.strip_width, page.height);
        cairo_fill(context_);
        paint_tractor_holes(page, *page.strip_width);
    }
}

void PagePainter::paint_tractor_holes(const Page& page, double strip_width)
{
    use(context_, tractor_hole);
    const double centre_from_edge = tractor_hole_pitch / 2;
    // On a page 11 inches high the rows run from 0.25 to 10.75, 22 in all; in a strip 4 inches
    // wide the holes sit at 0.25 and 3.75.
    for (double down = tractor_hole_pitch / 2; down < page.height; down += tractor_hole_pitch) {
        for (const double across : {centre_from_edge, strip_width - centre_from_edge}) {
            // Without this, cairo_arc would join the hole to the one before by a line.
            cairo_new_sub_path(context_);
            cairo_arc(context_, across, down, tractor_hole_radius, 0, 2 * std::numbers::pi);
        }
    }
    cairo_fill(context_);
}

// Filling uses up the path, so the labels are traced again for their outlines. These come last, as
// the grey of a used label would otherwise cover the inner half of its line.
void PagePainter::paint_outlines(const Page& page)
{
    for (const auto& frame : page.labels) {
        trace_frame(frame, page.corner_radius);
    }
    use(context_, white);
    cairo_fill(context_);
    for (const auto& frame : page.used_labels) {
        trace_frame(frame, page.corner_radius);
    }
    use(context_, used_label);
    cairo_fill(context_);
    for (const auto& frame : page.labels) {
        trace_frame(frame, page.corner_radius);
    }
    use(context_, outline);
    cairo_set_line_width(context_, outline_width);
    cairo_stroke(context_);
}

void PagePainter::trace_frame(const Frame& frame, double radius)
{
    // Half the shorter side is the most a corner can take: a frame of 1 by 0.25 with a radius of
    // 0.2 gets 0.125.
    const double r = std::min(radius, std::min(frame.width, frame.height) / 2);
    const double right = frame.left + frame.width;
    const double bottom = frame.top + frame.height;
    const double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(context_);
    // With y growing downward, rising angles turn clockwise, from the top right corner round to
    // the top left. cairo joins each arc to the one before by a straight line, which makes the
    // sides.
    cairo_arc(context_, right - r, frame.top + r, r, -quarter, 0);
    cairo_arc(context_, right - r, bottom - r, r, 0, quarter);
    cairo_arc(context_, frame.left + r, bottom - r, r, quarter, 2 * quarter);
    cairo_arc(context_, frame.left + r, frame.top + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(context_);
}

void PagePainter::paint_text(const PlacedText& text)
{
    const auto [baseline, height] = baseline_and_height(text.style.script);
    cairo_matrix_t shape;
    // Width and height are scaled apart: if M advances 0.6 at size 1, an advance of 0.1 needs a
    // scale of about 0.167 across, whatever the height.
    cairo_matrix_init_scale(&shape, text.advance / font_.advance, height / font_.capital);
    cairo_set_font_matrix(context_, &shape);
    if (strikes_ != Strikes::extra) {
        cairo_move_to(context_, text.left, text.top + baseline);
        cairo_show_text(context_, text.text.c_str());
    }
    const auto offsets = strike_offsets(text.style);
    if (offsets.size() > 1 && strikes_ != Strikes::first) {
        strike_again(text.text, text.left, text.top + baseline, offsets);
    }
}

// Asks what paint_text and strike_again would act on, a style with more than one strike and a text
// that is not all blanks, so that the joined PDF gets no form without ink.
bool has_extra_strikes(const Page& page)
{
    return std::any_of(page.texts.begin(), page.texts.end(), [](const PlacedText& text) {
        return strike_offsets(text.style).size() > 1 && text.text.find_first_not_of(' ') != std::string::npos;
    });
}

// The extra strikes are the same glyphs moved by the head's offsets, shown
// as glyphs that stand for no text: a PDF reader copies the characters once.
void PagePainter::strike_again(const std::string& text, double x, double y,
                               const std::vector<std::pair<double, double>>& offsets)
{
    // The scaled font belongs to the context and is not freed here; it follows the current font
    // matrix, so the glyphs have the size of the first strike.
    auto strike = inked_glyphs(cairo_get_scaled_font(context_), x, y, text);
    if (strike.empty()) {
        return;
    }
    const auto count = static_cast<int>(strike.size());
    // One cluster of all the glyphs and no bytes, to match the empty text passed below; cairo
    // refuses clusters that do not add up to both.
    const cairo_text_cluster_t no_text{0, count};
    double moved_x = 0;
    double moved_y = 0;
    // Offset 0 is the first strike, which paint_text draws. The glyphs are moved in place, so each
    // step is the difference from the last offset: from (a, 0) to (0, b) they move by (-a, b).
    for (std::size_t index = 1; index < offsets.size(); ++index) {
        const auto [dx, dy] = offsets[index];
        for (auto& glyph : strike) {
            glyph.x += dx - moved_x;
            glyph.y += dy - moved_y;
        }
        moved_x = dx;
        moved_y = dy;
        cairo_show_text_glyphs(context_, "", 0, strike.data(), count, &no_text, 1, cairo_text_cluster_flags_t{});
    }
}

}  // namespace viewer
