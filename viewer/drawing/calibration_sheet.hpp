// The calibration sheet of a stock (tagview --calibration): every label's
// outline, a cross at each of its corners, rulers along the top and left
// edges in millimetres and sixteenths of an inch that leave out what would
// hide a cross, and in the first label what to measure and the --offset to
// give for it, all moved by `offset` as the labels are (the sheet's own
// offset is in its labels). Printed on plain paper and laid over a sheet of
// the stock, it shows how far the printer places the page off.
#pragma once

#include <string>

#include "machine/sheet_offset.hpp"
#include "viewer/stream/page_layout.hpp"

namespace viewer {

[[nodiscard]] Page calibration_page(const SheetGeometry& sheet, machine::SheetOffset offset,
                                    const std::string& stock_name = "the stock");

}  // namespace viewer
