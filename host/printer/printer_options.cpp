/*
 * Checks the printer options against the target and against one another, and words the refusal.
 * options_problem() goes through its checks in order and returns the first that fails, so a later
 * check can count on the earlier ones. A stock name that find_built_in_stock() does not know is
 * taken for a template throughout. Nothing is kept between calls.
 */
#include "host/printer/printer_options.hpp"

#include <charconv>

#include "host/printer/cups_target.hpp"
#include "host/printer/picture_target.hpp"
#include "host/system/long_options.hpp"
#include "machine/sheet_offset.hpp"
#include "machine/sheet_stocks.hpp"

namespace host {
namespace {

// Queues that draw take sheets, and a picture does with a sheet stock.
bool fills_sheets(std::string_view target, const PrinterOptions& options)
{
    const auto cups = cups_target_of(target);
    // The conditional binds loosest, so names_sheets() counts for a picture only; a queue that
    // draws needs no stock named.
    return cups ? cups->form != CupsForm::raw : names_picture(target) && names_sheets(options);
}

}  // namespace

std::variant<int, std::string> start_place(std::string_view word)
{
    int start = 0;
    const auto [end, problem] = std::from_chars(word.data(), word.data() + word.size(), start);
    // from_chars stops at the first character that is no digit, so the end is checked too: "12"
    // gives 12, "12x" is refused for its tail, "0" for its range, and a number too big for int
    // through `problem`.
    if (problem != std::errc{} || end != word.data() + word.size() || start < 1) {
        return "--start wants a label place from 1 up, not '" + shown_word(word) + "'";
    }
    return start;
}

bool names_sheets(const PrinterOptions& options)
{
    if (!options.stock) {
        return false;
    }
    const machine::LabelStock* stock = machine::find_built_in_stock(*options.stock);
    return stock == nullptr || stock->sheet.has_value();
}

std::optional<int> places_of(const PrinterOptions& options)
{
    if (!options.stock) {
        return std::nullopt;
    }
    if (const machine::LabelStock* stock = machine::find_built_in_stock(*options.stock)) {
        // A built-in stock without a sheet has no places, whatever template_places holds.
        return stock->sheet ? std::optional<int>(stock->sheet->labels_per_sheet()) : std::nullopt;
    }
    return options.template_places;
}

std::string queue_wants_sheets()
{
    return "a CUPS queue prints on label sheets: --stock " + machine::built_in_sheet_names() + " or a template";
}

std::optional<std::string> options_problem(std::string_view target, const PrinterOptions& options)
{
    const auto cups = cups_target_of(target);
    const bool picture = names_picture(target);
    if (options.keep && !cups) {
        return "--keep is for a cups: printer (a picture keeps its stream in NAME" + std::string(kept_stream_suffix) +
               ")";
    }
    if (options.stock && !cups && !picture) {
        return "--stock is for a cups: printer or a picture (.pdf, .png, .svg)";
    }
    if ((options.stock_file || options.stock_force) && !options.stock) {
        return std::string(options.stock_file ? "--stock-file" : "--stock-force") + " goes with --stock NAME";
    }
    // A raw queue is let through here, as it draws nothing.
    if (options.stock && cups && cups->form != CupsForm::raw && !names_sheets(options)) {
        return queue_wants_sheets();
    }
    // A raw queue is refused here, but a drawing queue passes even without --stock.
    if (options.start && !fills_sheets(target, options)) {
        return "--start needs label sheets: a cups: printer, or a picture with a sheet --stock";
    }
    if (options.offset && !fills_sheets(target, options)) {
        return "--offset moves label sheets: a cups: printer, or a picture with a sheet --stock";
    }
    if (options.keep_offset && !options.offset) {
        return "--keep-offset keeps the --offset X,Y given with it";
    }
    if (options.offset && !machine::sheet_offset_of(*options.offset)) {
        return "--offset wants X,Y in inches or mm within an inch (1.5mm,-0.8mm), not '" + shown_word(*options.offset) +
               "'";
    }
    // Places are known only with a stock, so *options.stock is set here. On a sheet of 30, start
    // 30 passes and 31 is refused; while the places are unknown, no upper limit is checked.
    if (const auto places = places_of(options); options.start && places && *options.start > *places) {
        return machine::start_beyond_sheet(*options.start, *places, *options.stock);
    }
    return std::nullopt;
}

}  // namespace host
