/*
 * Keeps the label stocks in one constant table and hands it out whole or by exact name; the span
 * and pointers it gives stay valid for the whole run.
 */
#include "host/printer/sheet_stocks.hpp"

#include <array>

namespace machine {
namespace {

constexpr std::array stocks{
    SheetStockName{"continuous", 0}, SheetStockName{"letter-525", 12}, SheetStockName{"a4-525", 14},
    SheetStockName{"letter-35", 9},  SheetStockName{"a4-35", 8},
};

}  // namespace

std::span<const SheetStockName> sheet_stock_names()
{
    return stocks;
}

const SheetStockName* find_sheet_stock(std::string_view name)
{
    for (const auto& stock : stocks) {
        if (stock.name == name) {
            return &stock;
        }
    }
    return nullptr;
}

}  // namespace machine
