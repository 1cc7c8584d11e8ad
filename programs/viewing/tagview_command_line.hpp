// tagview [--kind auto|epson|ibm] [--stock NAME] [--start N] INPUT -o OUTPUT
// tagview [--kind auto|epson|ibm] [--stock NAME] [--start N] INPUT --print cups:QUEUE
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "host/printer/cups_target.hpp"
#include "viewer/stream/command_set.hpp"
#include "viewer/stream/label_stock.hpp"

namespace viewer {

inline constexpr std::string_view standard_input_name = "-";

struct TagviewCommand {
    enum class Action { render, help, version };

    Action action = Action::render;
    std::optional<CommandSet> command_set;  // none: told from the stream
    const LabelStock* stock = nullptr;
    int start = 1;
    bool start_given = false;  // --start was given, not left at its default
    std::string input;  // a path, or "-" for standard input
    std::filesystem::path output;
    std::optional<machine::CupsTarget> print;  // instead of an output: a CUPS queue
    bool sheets = false;  // the drawing helper's --sheets
    // The sheet helper's own: the destination whose line of LABELS.NXT the
    // sheets keep, and the number of the sheet that --start is on (the sheet
    // in hand when the label program hands it on to a new helper).
    std::string destination;
    std::optional<int> on_sheet;
};

// The drawing helper takes tagview's options and --sheets, --destination
// and --on-sheet.
enum class TagviewProgram { tagview, draw_helper };

struct TagviewCommandError {
    std::string message;  // one line, without the program's name
};

[[nodiscard]] std::variant<TagviewCommand, TagviewCommandError> parse_tagview_command_line(
    std::span<const std::string_view> args, TagviewProgram program = TagviewProgram::tagview);
[[nodiscard]] std::string tagview_usage();

}  // namespace viewer
