/*
 * Prints a whole label as one printer job, from the title through the list and the closing line to
 * the end sequence. Each step writes straight to the console in the run state, so the order of the
 * calls is the order on paper. The variant picks the wording of the closing line and the end
 * sequence, and it is also handed to start_list.
 */
#include "labels/single_label_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "labels/label_parts.hpp"
#include "labels/printer_sequences.hpp"

namespace labels {
namespace {

constexpr int label_name_limit = 90;
constexpr NameArea name_area{.names_per_line = 3, .lines = 30, .name_gap = " "};

constexpr std::string_view closing_ibm = " Free. Library of ";
constexpr std::string_view closing_epson = "Free Lib. of ";
constexpr std::string_view closing_full_epson = "Free. Lib. of ";

bool is_ibm(record::PrinterVariant variant)
{
    return variant == record::PrinterVariant::ibm;
}

// The full name lines left by work_count, rounded to the nearest line, so
// an empty disk (-1) gives none.
int complete_lines(std::int16_t work_count)
{
    // Thirds never fall halfway, so there is no tie to settle: a work_count of 7 gives 2.33 and so
    // 2 lines, and 8 gives 2.67 and so 3.
    return static_cast<int>(std::lround(static_cast<float>(work_count) / 3.0f));
}

void send_closing_line(record::RunState& run, std::string_view text)
{
    auto& con = run.con;
    con.printer_number(run.bytes_free);
    con.printer_text(text);
    con.printer_line(printable_name(run.settings.owner_name));
}

void print_title(record::RunState& run)
{
    send_sequence(run.con, title_mode);
    run.con.printer_line(run.disk_name);
}

void close_name_area(record::RunState& run, record::PrinterVariant variant)
{
    auto& con = run.con;
    // Above 90 entries the name area is full and takes no fill, so the rule follows the names at
    // once. Exactly 90 entries still take the other branch, where Epson also gets the shorter
    // closing text.
    if (run.entry_count > label_name_limit) {
        con.printer_line(run.rule_line);
        send_closing_line(run, is_ibm(variant) ? closing_ibm : closing_full_epson);
    } else {
        send_fill(con, complete_lines(run.work_count), name_area);
        con.printer_line(run.rule_line);
        send_closing_line(run, is_ibm(variant) ? closing_ibm : closing_epson);
    }
}

void send_end(console::Console& con, record::PrinterVariant variant)
{
    if (is_ibm(variant)) {
        send_sequence(con, end_of_35_label_ibm);
    } else {
        con.printer_line();
        send_sequence(con, end_of_35_label_epson);
    }
}

}  // namespace

void print_label_35(record::RunState& run, record::PrinterVariant variant)
{
    print_title(run);
    start_list(run, variant);
    // The cap matches the name area, 3 names on each of 30 lines; entries after the 90th are not
    // printed.
    print_entry_lines(run, 1, std::min<int>(run.entry_count, label_name_limit), name_area);
    close_name_area(run, variant);
    send_end(run.con, variant);
    run.con.printer_end_job();
}

}  // namespace labels
