// The options that go with `--printer TARGET` for label sheets, and which
// of them go together: `--stock NAME` for a CUPS queue that draws or a
// picture, `--start N` for label sheets, `--keep PATH` for a CUPS queue,
// `--stock-file PATH` and `--stock-force` with a stock, `--offset X,Y` for
// label sheets. A stock that is not built in is a label template, which
// only the drawing helper reads (host/printer/stock_query.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/printer/sheet_notes.hpp"

namespace host {

struct PrinterOptions {
    std::optional<std::string> stock;          // --stock: a name of sheet_stocks.hpp, or a template's
    std::optional<int> start;                  // --start, counted from 1
    std::optional<std::string> keep;           // --keep: a file that keeps a CUPS queue's stream as well
    SheetNotes* notes = nullptr;               // where the sheets that go out are noted; none: not noted
    std::vector<int> sheet_holds;              // the run's locks on its label sheets (sheet_hold.hpp), for the helper
    std::optional<std::string> stock_file;     // --stock-file: a template file or folder for --stock
    bool stock_force = false;                  // --stock-force: a stock that does not fit is drawn on, clipped
    bool keep_offset = false;                  // --keep-offset: --offset kept in LABELS.NXT for the destination
    std::optional<std::string> offset;         // --offset X,Y for the sheets
    std::optional<int> template_places;        // a template stock's labels a sheet, as the drawing helper read them
    std::optional<std::string> stock_warning;  // what the stock holds of the label only in part, told at start
};

// A built-in stock is a sheet when it has places; any other name is a
// template's, which is a sheet whose places are known once the helper has
// read it. Whether the options name a sheet, and its places when known.
[[nodiscard]] bool names_sheets(const PrinterOptions& options);
[[nodiscard]] std::optional<int> places_of(const PrinterOptions& options);

// The refusal of a stock that is not a sheet for a CUPS queue that draws:
// "a CUPS queue prints on label sheets: --stock letter-525, ... or a template".
[[nodiscard]] std::string queue_wants_sheets();

// The label place of `--start N` (from 1 up), or why the word is none:
// "--start wants a label place from 1 up, not 'x'".
[[nodiscard]] std::variant<int, std::string> start_place(std::string_view word);

// Why the options do not go with the target ("--keep is for a cups:
// printer"), or nothing.
[[nodiscard]] std::optional<std::string> options_problem(std::string_view target, const PrinterOptions& options);

}  // namespace host
