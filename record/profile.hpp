// What tells the two programs apart: texts, limits, screen rows and the label
// layout. Each program binds one profile.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "machine/label_size.hpp"
#include "record/printer_variant.hpp"

namespace record {

struct RunState;

struct PlacedText {
    int row;
    int column;
    std::string_view text;
};

struct Profile {
    std::string_view program_name;        // as on the command line
    std::string_view version_text;        // row 8 of the title banner
    std::string_view first_credit_line;   // 19 characters, row 10 of the banner
    std::string_view second_credit_line;  // 14 characters, row 12 of the banner
    int rule_length;                      // dashes of the label's rule line
    bool underline_sort_heading;
    std::size_t max_owner_name;
    std::optional<int> entry_limit;  // cap on the entries of one disk
    int printing_limit;              // more entries than this: the other message
    std::string_view printing_many_message;
    std::string_view first_summary_end;  // " Bytes free" or " Bytes free."
    int exit_thanks_row;
    std::span<const PlacedText> exit_lines;
    void (*print_label)(RunState& run, record::PrinterVariant variant);
    machine::LabelSize label;  // what print_label lays out: the stocks it fits and the sheets it takes by default
};

}  // namespace record
