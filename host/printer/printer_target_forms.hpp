// The forms of `--printer TARGET` as one table (printer_targets.def): what
// tells each apart, and how --help and the manual pages name it.
#pragma once

#include <span>
#include <string_view>

namespace host {

// Which printer port a target opens.
enum class PrinterTargetKind { command, cups, cups_raw, cups_pdf, picture, path };

// How a form's marks take a target.
enum class TargetMatch {
    prefix,   // the target starts with the mark
    endings,  // the target's name extension, in any case, is one of the marks (separated by blanks)
    any,      // every target
};

struct PrinterTargetForm {
    PrinterTargetKind kind;
    TargetMatch match;
    std::string_view marks;
    std::string_view form;  // as --help writes it: "cups:QUEUE"
    std::string_view line;  // --help's one line for it
    std::string_view term;  // the manual page's term: "cups:_QUEUE_, cups:"
};

// Every form, in the order targets are told apart.
[[nodiscard]] std::span<const PrinterTargetForm> printer_target_forms();

// The first form that takes the target; a path when no other does.
[[nodiscard]] const PrinterTargetForm& printer_target_form_of(std::string_view target);

}  // namespace host
