#include "host/printer/printer_options.hpp"

#include "host/printer/cups_target.hpp"
#include "host/printer/picture_target.hpp"
#include "host/printer/sheet_stocks.hpp"

namespace machine {
namespace {

const SheetStockName* sheet_of(const PrinterOptions& options)
{
    const SheetStockName* stock = options.stock ? find_sheet_stock(*options.stock) : nullptr;
    return stock != nullptr && stock->places > 0 ? stock : nullptr;
}

// Queues that draw take sheets, and a picture does with a sheet stock.
bool fills_sheets(std::string_view target, const PrinterOptions& options)
{
    const auto cups = cups_target_of(target);
    return cups ? cups->form != CupsForm::raw : names_picture(target) && sheet_of(options) != nullptr;
}

}  // namespace

std::optional<std::string> options_problem(std::string_view target, const PrinterOptions& options)
{
    const auto cups = cups_target_of(target);
    const bool picture = names_picture(target);
    if (options.stock && find_sheet_stock(*options.stock) == nullptr) {
        return "unknown stock";
    }
    if (options.keep && !cups) {
        return "--keep is for a cups: printer (a picture keeps its stream in NAME" + std::string(kept_stream_suffix) +
               ")";
    }
    if (options.stock && !cups && !picture) {
        return "--stock is for a cups: printer or a picture (.pdf, .png, .svg)";
    }
    if (options.stock && cups && cups->form != CupsForm::raw && sheet_of(options) == nullptr) {
        return "a CUPS queue prints on label sheets: --stock letter-525, a4-525, letter-35 or a4-35";
    }
    if (options.start && !fills_sheets(target, options)) {
        return "--start needs label sheets: a cups: printer, or a picture with a sheet --stock";
    }
    if (const auto* sheet = sheet_of(options); options.start && sheet != nullptr && *options.start > sheet->places) {
        return "--start " + std::to_string(*options.start) + " is beyond the " + std::to_string(sheet->places) +
               " labels of a " + std::string(sheet->name) + " sheet";
    }
    return std::nullopt;
}

}  // namespace machine
