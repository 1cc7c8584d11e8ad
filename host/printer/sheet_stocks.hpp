// The label stocks as the label programs' options name them, with the
// places of a sheet, so that --stock and --start are checked on the command
// line. What they look like, and how labels are drawn on them, is tagview's
// (viewer/stream/label_stock.hpp), whose table this one follows.
#pragma once

#include <span>
#include <string_view>

namespace machine {

struct SheetStockName {
    std::string_view name;
    int places = 0;  // labels on a sheet; 0 for the continuous strip
};

[[nodiscard]] std::span<const SheetStockName> sheet_stock_names();
[[nodiscard]] const SheetStockName* find_sheet_stock(std::string_view name);

}  // namespace machine
