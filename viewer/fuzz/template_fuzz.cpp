// Any bytes as a gLabels template file (and, after a zero byte, as the
// paper sizes beside it), read as --stock reads one, and each stock it
// yields listed, checked against both labels, given its calibration sheet
// and laid out with a label. Besides the sanitizers' findings it stops on a
// stock outside the reader's promises: every length finite and within a
// stock's longest, the sizes above zero, a count of places from 1 to the
// most a sheet holds, a calibration sheet of a bounded size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "machine/stock_fit.hpp"
#include "viewer/drawing/calibration_sheet.hpp"
#include "viewer/sheets/label_templates.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/page_layout.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace {

void require(bool kept)
{
    if (!kept) {
        __builtin_trap();
    }
}

bool within(double length)
{
    return std::isfinite(length) && std::abs(length) <= machine::longest_stock_length;
}

void check_sheet(const viewer::SheetGeometry& sheet)
{
    for (const double length : {sheet.page_width, sheet.page_height, sheet.label_width, sheet.label_height}) {
        require(within(length) && length > 0);
    }
    require(within(sheet.corner_radius) && sheet.corner_radius >= 0);
    require(within(sheet.markup_margin));
    const int places = sheet.labels_per_sheet();
    require(places >= 1 && places <= machine::most_labels_a_sheet);
    for (const auto& grid : sheet.grids) {
        require(grid.across >= 1 && grid.down >= 1);
        for (const double length : {grid.first_left, grid.first_top, grid.pitch_across, grid.pitch_down}) {
            require(within(length));
        }
    }
    const auto last = sheet.label_frame(places - 1);
    require(std::isfinite(last.left) && std::isfinite(last.top));
}

// Two rulers of a tick a millimetre and one a sixteenth of an inch, two
// strokes a label and the rulers' lines: no more.
void check_calibration(const viewer::SheetGeometry& sheet)
{
    const auto page = viewer::calibration_page(sheet, {0.1, -0.1});
    const double ticks_an_inch = 25.4 + 16;
    const auto longest_ruler = static_cast<std::size_t>(ticks_an_inch * machine::longest_stock_length) + 2;
    require(page.labels.size() == static_cast<std::size_t>(sheet.labels_per_sheet()));
    require(page.strokes.size() <= 2 * page.labels.size() + 2 * longest_ruler + 2);
    require(page.texts.size() <= 2 * longest_ruler);
}

// A 3.5-inch label of a few lines, as the label program prints it on an
// IBM printer.
constexpr std::string_view label_stream =
    "\x1b@\x1bG DISK ONE\x1bH\r\n\x0f"
    "COMMAND.COM  AUTOEXEC.BAT  CONFIG.SYS\r\n\x12\x0c";

void check_layout(const viewer::LabelStock& stock)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(label_stream.data()),
                                              label_stream.size());
    const auto labels = viewer::split_labels(viewer::interpret(viewer::CommandSet::ibm, bytes));
    const int places = stock.sheet->labels_per_sheet();
    const auto pages = viewer::lay_out(labels, stock, places);
    require(!pages.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto zero = bytes.find('\0');
    const std::string_view templates = bytes.substr(0, zero);
    const std::optional<std::string_view> paper_sizes =
        zero == std::string_view::npos ? std::nullopt : std::optional(bytes.substr(zero + 1));
    const auto read = viewer::read_template_text(templates, paper_sizes, "templates/fuzz.xml");
    for (const auto& stock : read.stocks) {
        require(stock.sheet.has_value());
        check_sheet(*stock.sheet);
        static_cast<void>(viewer::stock_line(stock));
        for (const auto label : {machine::LabelSize::five_and_a_quarter, machine::LabelSize::three_and_a_half}) {
            static_cast<void>(machine::fit_problem(stock, label));
        }
        check_calibration(*stock.sheet);
        check_layout(stock);
    }
    for (const auto& skipped : read.skipped) {
        require(!skipped.line.empty());
    }
    return 0;
}
