#include "labels/label_parts.hpp"

#include <cstddef>

#include "labels/printer_sequences.hpp"

namespace labels {

void start_list(record::RunState& run, record::PrinterVariant variant)
{
    auto& con = run.con;
    const bool ibm = variant == record::PrinterVariant::ibm;
    send_sequence(con, ibm ? Sequence{list_mode_ibm} : Sequence{list_mode_epson});
    con.printer_line(run.rule_line);
    if (ibm) {
        send_sequence(con, list_spacing_ibm);
    }
}

void print_entry_lines(record::RunState& run, int first, int last, const NameArea& area)
{
    auto& con = run.con;
    for (int entry = first; entry <= last; ++entry) {
        con.printer_text(printable_name(run.catalog.label_text[static_cast<std::size_t>(entry)]));
        send_item(con, area.name_gap);
        if (entry % area.names_per_line == 0) {
            con.printer_line();
        }
        // Kept on purpose: the fill of the name area is computed from this lowered count, not from
        // the entries printed; the blank lines of a short last label depend on it.
        if (run.work_count % area.names_per_line != 0) {
            --run.work_count;
        }
    }
}

void send_fill(console::Console& con, int complete_lines, const NameArea& area)
{
    for (int line = complete_lines + 2; line <= area.lines + 1; ++line) {
        con.printer_line();
    }
}

void send_item(console::Console& con, std::string_view text)
{
    if (!text.empty()) {
        con.printer_text(text);
    }
}

std::string printable_name(std::string_view name)
{
    constexpr unsigned char delete_code = 127;
    std::string printable(name);
    for (char& c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == delete_code) {
            c = '?';
        }
    }
    return printable;
}

}  // namespace labels
