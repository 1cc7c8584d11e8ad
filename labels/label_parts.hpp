// The pieces both label layouts are built from: the list mode under the
// title, the entry lines of the name area and the blank fill that closes it.
#pragma once

#include <string>
#include <string_view>

#include "record/printer_variant.hpp"
#include "record/run_state.hpp"

namespace labels {

struct NameArea {
    int names_per_line;
    int lines;                  // name lines on one label
    std::string_view name_gap;  // sent after each name as its own item; may be empty
};

// The list mode of the variant, the rule line and, on the IBM kind, the
// list spacing once more.
void start_list(record::RunState& run, record::PrinterVariant variant);

// label_text(first) to label_text(last), a line end after every entry number
// that is a multiple of the names per line. Each printed entry lowers
// work_count by one while it is not a multiple of the names per line. A
// partly filled last line is left open for the fill to end.
void print_entry_lines(record::RunState& run, int first, int last, const NameArea& area);

// The line ends that close the name area after `complete_lines` full lines.
void send_fill(console::Console& con, int complete_lines, const NameArea& area);

// One printer item; an empty text sends nothing.
void send_item(console::Console& con, std::string_view text);

// A name as the label prints it: a control byte (0-31) or DEL (127), which
// a printer would take as a command, as "?"; the PC's own characters 128-255
// as they are. For the names from a disk and the owner's name from DSET.
[[nodiscard]] std::string printable_name(std::string_view name);

}  // namespace labels
