// tagview [--kind auto|epson|ibm] [--stock NAME] [--start N] INPUT -o OUTPUT
// tagview [--kind auto|epson|ibm] [--stock NAME] [--start N] INPUT --print cups:QUEUE
// tagview --list-stocks [--fits 525|35]
// tagview --calibration --stock NAME -o OUTPUT
// with --stock-file PATH, --stock-force and --offset X,Y beside --stock.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/printer/cups_target.hpp"
#include "machine/sheet_offset.hpp"
#include "viewer/stream/command_set.hpp"
#include "viewer/stream/label_stock.hpp"

namespace viewer {

inline constexpr std::string_view standard_input_name = "-";

struct TagviewCommand {
    enum class Action { render, help, version, list_stocks, calibration, check_stock };

    Action action = Action::render;
    std::optional<CommandSet> command_set;  // none: told from the stream
    // --stock: a built-in stock at once; a template's once resolve_stock
    // has read it.
    std::optional<LabelStock> stock;
    std::string stock_name;  // as given; empty: none
    std::optional<std::filesystem::path> stock_file;
    bool stock_force = false;
    std::optional<std::string> offset_given;  // --offset as given
    bool keep_offset = false;                 // --keep-offset: kept in LABELS.NXT for the destination
    machine::SheetOffset offset;
    std::optional<LabelSize> fits;  // --fits
    int start = 1;
    bool start_given = false;        // --start was given, not left at its default
    std::string input;               // a path, or "-" for standard input
    std::vector<std::string> words;  // --list-stocks: the words a stock's name or description holds
    std::filesystem::path output;
    std::optional<host::CupsTarget> print;  // instead of an output: a CUPS queue
    bool sheets = false;                    // the drawing helper's --sheets
    // The sheet helper's own: the destination whose line of LABELS.NXT the
    // sheets keep, and the number of the sheet that --start is on (the sheet
    // in hand when the label program hands it on to a new helper).
    std::string destination;
    std::optional<int> on_sheet;
    // --carried N: the first N labels were placed by a helper before this
    // one, on sheets that have gone out (into the picture, which holds
    // them): they take their places again, unrecorded and untold.
    int carried = 0;
    // --labels-before N: the run's labels before the first this helper
    // gets, for the numbers of its notes about labels.
    int labels_before = 0;
    // --earlier N: the first N bytes of the picture's kept stream are of
    // runs before this one, whose sheets the picture shows first.
    long long earlier = 0;
};

// The drawing helper takes tagview's options and --sheets, --destination,
// --on-sheet, --carried, --labels-before and --earlier.
enum class TagviewProgram { tagview, draw_helper };

struct TagviewCommandError {
    std::string message;  // one line, without the program's name
};

[[nodiscard]] std::variant<TagviewCommand, TagviewCommandError> parse_tagview_command_line(
    std::span<const std::string_view> args, TagviewProgram program = TagviewProgram::tagview);
[[nodiscard]] std::string tagview_usage();

// A template stock read from its sources (--stock-file, the user's and the
// system's template folders), and --start checked against its places; the
// problem, if any.
[[nodiscard]] std::optional<std::string> resolve_stock(TagviewCommand& command);

}  // namespace viewer
