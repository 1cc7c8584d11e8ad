// The options that go with `--printer TARGET` for label sheets, and which
// of them go together: `--stock NAME` for a CUPS queue that draws or a
// picture, `--start N` for label sheets, `--keep PATH` for a CUPS queue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/printer/sheet_notes.hpp"

namespace machine {

struct PrinterOptions {
    std::optional<std::string> stock;  // --stock, a name of sheet_stocks.hpp
    std::optional<int> start;          // --start, counted from 1
    std::optional<std::string> keep;   // --keep: a file that keeps a CUPS queue's stream as well
    SheetNotes* notes = nullptr;       // where the sheets that go out are noted; none: not noted
    std::vector<int> sheet_holds;      // the run's locks on its label sheets (sheet_hold.hpp), for the helper
};

// Why the options do not go with the target ("--keep is for a cups:
// printer"), or nothing.
[[nodiscard]] std::optional<std::string> options_problem(std::string_view target, const PrinterOptions& options);

}  // namespace machine
