#include "viewer/drawing/calibration_sheet.hpp"

#include <algorithm>
#include <string>

#include "machine/sheet_stocks.hpp"

namespace viewer {
namespace {

constexpr double cross_arm = 0.15;
constexpr double ruler_edge = 0.25;  // the rulers' line, in from the page's edge
constexpr double mm = 1.0 / 25.4;
constexpr double figure_advance = 0.06;

// A tick every millimetre on one side of the ruler's line (longer every 5
// and 10), every 1/16 inch on the other (longer every 1/4 and inch), and
// the numbers of the centimetres and inches beside them. A ruler is no
// longer than a stock's longest length.
void add_ruler(Page& page, double length, bool across, machine::SheetOffset offset)
{
    if (!(length > 0)) {
        return;  // a page too small for rulers (or no length at all)
    }
    length = std::min(length, machine::longest_stock_length);
    const auto at = [&](double along, double from_line) {
        return across ? std::pair{offset.across + along, offset.down + ruler_edge + from_line}
                      : std::pair{offset.across + ruler_edge + from_line, offset.down + along};
    };
    const auto tick = [&](double along, double reach) {
        const auto [x1, y1] = at(along, 0);
        const auto [x2, y2] = at(along, reach);
        page.strokes.push_back({x1, y1, x2, y2});
    };
    const auto figure = [&](double along, double from_line, const std::string& text) {
        const auto [x, y] = at(along, from_line);
        PlacedText placed{x + 0.02, y, figure_advance, {}, text, static_cast<int>(text.size()), std::nullopt};
        page.texts.push_back(std::move(placed));
    };
    const auto [x1, y1] = at(0, 0);
    const auto [x2, y2] = at(length, 0);
    page.strokes.push_back({x1, y1, x2, y2});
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

}  // namespace

Page calibration_page(const SheetGeometry& sheet, machine::SheetOffset offset)
{
    Page page;
    page.width = sheet.page_width;
    page.height = sheet.page_height;
    page.corner_radius = sheet.corner_radius;
    const int places = std::min(sheet.labels_per_sheet(), machine::most_labels_a_sheet);
    for (int index = 0; index < places; ++index) {
        Frame frame = sheet.label_frame(index);
        frame.left += offset.across;
        frame.top += offset.down;
        page.labels.push_back(frame);
        page.strokes.push_back({frame.left - cross_arm, frame.top, frame.left + cross_arm, frame.top});
        page.strokes.push_back({frame.left, frame.top - cross_arm, frame.left, frame.top + cross_arm});
    }
    add_ruler(page, sheet.page_width - 2 * ruler_edge, true, offset);
    add_ruler(page, sheet.page_height - 2 * ruler_edge, false, offset);
    return page;
}

}  // namespace viewer
