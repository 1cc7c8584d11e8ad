#include "viewer/drawing/calibration_sheet.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/sheet_stocks.hpp"

namespace viewer {
namespace {

constexpr double cross_arm = 0.15;
constexpr double ruler_edge = 0.25;  // the rulers' line, in from the page's edge
constexpr double mm = 1.0 / 25.4;
constexpr double figure_advance = 0.06;
constexpr double figure_height = 0.125;
constexpr double cross_clearance = cross_arm + 0.06;  // no ruler ink this near a cross
constexpr double note_advance = 0.04;
constexpr double note_line = 0.11;

struct Point {
    double x = 0;
    double y = 0;
};

// Whether the box from (left, top) to (right, bottom) comes near a cross.
bool near_a_cross(const std::vector<Point>& crosses, double left, double top, double right, double bottom)
{
    return std::any_of(crosses.begin(), crosses.end(), [&](const Point& cross) {
        return right > cross.x - cross_clearance && left < cross.x + cross_clearance &&
               bottom > cross.y - cross_clearance && top < cross.y + cross_clearance;
    });
}

// A tick every millimetre on one side of the ruler's line (longer every 5
// and 10), every 1/16 inch on the other (longer every 1/4 and inch), and
// the numbers of the centimetres and inches beside them. A ruler is no
// longer than a stock's longest length, and leaves out what would hide a
// label's cross.
void add_ruler(Page& page, double length, bool across, machine::SheetOffset offset, const std::vector<Point>& crosses)
{
    if (!(length > 0)) {
        return;  // a page too small for rulers (or no length at all)
    }
    length = std::min(length, machine::longest_stock_length);
    const auto at = [&](double along, double from_line) {
        return across ? Point{offset.across + along, offset.down + ruler_edge + from_line}
                      : Point{offset.across + ruler_edge + from_line, offset.down + along};
    };
    const auto line = [&](Point from, Point to) {
        if (!near_a_cross(crosses, std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                          std::max(from.y, to.y))) {
            page.strokes.push_back({from.x, from.y, to.x, to.y});
        }
    };
    const auto tick = [&](double along, double reach) { line(at(along, 0), at(along, reach)); };
    const auto figure = [&](double along, double from_line, const std::string& text) {
        const auto corner = at(along, from_line);
        const double x = corner.x + 0.02;
        const double width = figure_advance * static_cast<double>(text.size());
        if (!near_a_cross(crosses, x, corner.y, x + width, corner.y + figure_height)) {
            page.texts.push_back(
                PlacedText{x, corner.y, figure_advance, {}, text, static_cast<int>(text.size()), std::nullopt});
        }
    };
    for (int step = 0; (step + 1) * mm <= length; ++step) {
        line(at(step * mm, 0), at((step + 1) * mm, 0));
    }
    for (int step = 0; step * mm <= length; ++step) {
        const double reach = step % 10 == 0 ? 0.12 : step % 5 == 0 ? 0.08 : 0.05;
        tick(step * mm, -reach);
        if (step % 10 == 0 && step > 0) {
            figure(step * mm, -0.2, std::to_string(step / 10));
        }
    }
    for (int step = 0; step / 16.0 <= length; ++step) {
        const double reach = step % 16 == 0 ? 0.12 : step % 4 == 0 ? 0.08 : 0.05;
        tick(step / 16.0, reach);
        if (step % 16 == 0 && step > 0) {
            figure(step / 16.0, 0.05, std::to_string(step / 16) + "in");
        }
    }
}

// A cross on the corner, its arms kept on the page.
void add_cross(Page& page, Point corner)
{
    const auto within = [](double value, double extent) { return std::clamp(value, 0.0, extent); };
    page.strokes.push_back(
        {within(corner.x - cross_arm, page.width), corner.y, within(corner.x + cross_arm, page.width), corner.y});
    page.strokes.push_back(
        {corner.x, within(corner.y - cross_arm, page.height), corner.x, within(corner.y + cross_arm, page.height)});
}

// What to measure and what to give for it, in the first label, clipped to
// it.
void add_instructions(Page& page, const Frame& label, const std::string& stock_name, machine::SheetOffset offset)
{
    std::vector<std::string> lines{
        "Print at 100% on plain paper, lay it over a sheet of",
        stock_name + " against the light and measure how far",
        "each printed cross stands from its label's corner: X to",
        "the right, Y down (to the left or up: negative). Give",
        "the opposite: --offset -X,-Y. A cross 1.5 mm right and",
        "0.8 mm down: --offset -1.5mm,-0.8mm.",
    };
    if (offset != machine::SheetOffset{}) {
        std::array<char, 96> moved{};
        std::snprintf(moved.data(), moved.size(), "This sheet is drawn with --offset %.3f,%.3f (in): add it.",
                      offset.across, offset.down);
        lines.emplace_back(moved.data());
    }
    // Clear of the rulers and of the label's crosses.
    const double clear_of_rulers = ruler_edge + 0.5;
    const double left = std::max(label.left + cross_clearance, clear_of_rulers);
    double top = std::max(label.top + cross_clearance, clear_of_rulers);
    for (const auto& text : lines) {
        page.texts.push_back(PlacedText{left, top, note_advance, {}, text, static_cast<int>(text.size()), label});
        top += note_line;
    }
}

}  // namespace

Page calibration_page(const SheetGeometry& sheet, machine::SheetOffset offset, const std::string& stock_name)
{
    Page page;
    page.width = sheet.page_width;
    page.height = sheet.page_height;
    page.corner_radius = sheet.corner_radius;
    const int places = std::min(sheet.labels_per_sheet(), machine::most_labels_a_sheet);
    std::vector<Point> crosses;
    for (int index = 0; index < places; ++index) {
        Frame frame = sheet.label_frame(index);
        frame.left += offset.across;
        frame.top += offset.down;
        page.labels.push_back(frame);
        for (const double x : {frame.left, frame.left + frame.width}) {
            for (const double y : {frame.top, frame.top + frame.height}) {
                crosses.push_back({x, y});
                add_cross(page, {x, y});
            }
        }
    }
    add_ruler(page, sheet.page_width - 2 * ruler_edge, true, offset, crosses);
    add_ruler(page, sheet.page_height - 2 * ruler_edge, false, offset, crosses);
    if (!page.labels.empty()) {
        add_instructions(page, page.labels.front(), stock_name, offset);
    }
    return page;
}

}  // namespace viewer
