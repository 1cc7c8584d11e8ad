/*
 * Prints a disk's label, and a second one in the same printer job when the entries do not fit on
 * the first. Each label sends its title, list, names, rule, closing line and line feeds in paper
 * order. What follows depends on the count: a lone label gets an end sequence, while a longer list
 * gets the passage between labels, the second label and that label's own end. The variant picks
 * closing texts, feeds and sequences throughout.
 */
#include "labels/two_label_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "labels/label_parts.hpp"
#include "labels/printer_sequences.hpp"

namespace labels {
namespace {

constexpr int first_label_limit = 55;
constexpr int two_label_limit = 110;
// Derived from the first label's limit, so the second label starts at entry 56, just after the
// last name of the first, and no entry is lost or repeated.
constexpr int first_of_second_label = first_label_limit + 1;
constexpr NameArea name_area{.names_per_line = 5, .lines = 11, .name_gap = {}};

constexpr std::string_view second_title_mark = "#2: ";

// The items of a closing line between the date and the owner's name.
struct ClosingLine {
    std::string_view after_date;
    std::string_view after_number;
    std::string_view before_library;
    std::string_view library;
    bool ends_line;  // false: the owner's name is left open for the feed to end
};

constexpr ClosingLine single_ibm{"", " Bytes free ", "", "Library of ", true};
constexpr ClosingLine single_epson{"  ", "Bytes Free", "    ", "Library of ", true};
constexpr ClosingLine first_of_two_ibm{"", " Bytes free.", "", "Library of ", true};
constexpr ClosingLine second_ibm{"", " Bytes free", "", "  Library of ", true};
// Used for a second label of exactly 110 entries. The owner's name stays on an open line, which
// the first line end of send_feed then closes, so the paper advances one line less than after
// second_ibm.
constexpr ClosingLine second_full_ibm{"", " Bytes free ", "", "Library of ", false};
constexpr ClosingLine one_of_two_epson{"", " Bytes free ", "", "Library of ", true};

bool is_ibm(record::PrinterVariant variant)
{
    return variant == record::PrinterVariant::ibm;
}

// The full name lines left by work_count, taken as the remainder of a
// division by the entries that end at this label (110 on the first label,
// 55 on the second) and rounded to the nearest line; the remainder keeps the
// sign, so an empty disk (-1) gives none.
int complete_lines(std::int16_t work_count, float label_period)
{
    // With a period of 55, a work_count of 58 leaves 3, and 3 / 5 = 0.6 rounds to 1 line; 57
    // leaves 2, which rounds to 0. With a period of 110, a work_count of 55 stays 55 and gives all
    // 11 lines.
    const float remainder = std::fmod(static_cast<float>(work_count), label_period);
    return static_cast<int>(std::lround(remainder / 5.0f));
}

void send_closing_line(record::RunState& run, const ClosingLine& closing)
{
    auto& con = run.con;
    // The date is asked of the console for each closing line, so a second label fetches it again
    // instead of reusing the first label's text.
    con.printer_text(con.today_text());
    send_item(con, closing.after_date);
    con.printer_number(run.bytes_free);
    con.printer_text(closing.after_number);
    send_item(con, closing.before_library);
    con.printer_text(closing.library);
    if (closing.ends_line) {
        con.printer_line(printable_name(run.settings.owner_name));
    } else {
        con.printer_text(printable_name(run.settings.owner_name));
    }
}

void send_feed(console::Console& con, record::PrinterVariant variant)
{
    // These come on top of the line end that closes the owner's name. Where the closing line was
    // left open, the first of them ends that line instead.
    const int line_ends = is_ibm(variant) ? 4 : 1;
    for (int i = 0; i < line_ends; ++i) {
        con.printer_line();
    }
}

void print_first_label(record::RunState& run, record::PrinterVariant variant)
{
    auto& con = run.con;
    send_sequence(con, title_mode_nlq);
    con.printer_line(run.disk_name);
    start_list(run, variant);
    print_entry_lines(run, 1, std::min<int>(run.entry_count, first_label_limit), name_area);
    // More than 55 entries mean that the name area is full and a second label follows, so no fill
    // is sent. Exactly 55 still make a single label and take the other branch. print_label_525
    // tests the same limit, and the two tests must agree, or the closing text would not suit the
    // sequence sent after it.
    if (run.entry_count > first_label_limit) {
        con.printer_line(run.rule_line);
        send_closing_line(run, is_ibm(variant) ? first_of_two_ibm : one_of_two_epson);
    } else {
        send_fill(con, complete_lines(run.work_count, 110.0f), name_area);
        con.printer_line(run.rule_line);
        send_closing_line(run, is_ibm(variant) ? single_ibm : single_epson);
    }
    send_feed(con, variant);
}

void pass_between_labels(console::Console& con, record::PrinterVariant variant)
{
    if (is_ibm(variant)) {
        send_sequence(con, feed_between_labels_ibm);
        send_sequence(con, between_labels_ibm);
    } else {
        send_sequence(con, end_of_label_epson);
    }
}

Sequence end_of_second_label(const record::RunState& run, record::PrinterVariant variant)
{
    if (!is_ibm(variant)) {
        return end_of_second_label_epson;
    }
    // The full second label has its own end sequence on IBM. The test matches the one in
    // print_second_label that picks the open closing line, so the shorter feed and this sequence
    // go together.
    return run.entry_count == two_label_limit ? Sequence{end_of_full_second_label_ibm}
                                              : Sequence{end_of_second_label_ibm};
}

void print_second_label(record::RunState& run, record::PrinterVariant variant)
{
    auto& con = run.con;
    send_sequence(con, title_mode);
    con.printer_text(second_title_mark);
    con.printer_line(run.disk_name);
    start_list(run, variant);
    print_entry_lines(run, first_of_second_label, run.entry_count, name_area);
    // A full label needs its own branch: a work_count of 110 leaves remainder 0 when divided by
    // 55, which complete_lines would take for a label without a single full line.
    if (run.entry_count == two_label_limit) {
        con.printer_line(run.rule_line);
        send_closing_line(run, is_ibm(variant) ? second_full_ibm : one_of_two_epson);
    } else {
        send_fill(con, complete_lines(run.work_count, 55.0f), name_area);
        con.printer_line(run.rule_line);
        send_closing_line(run, is_ibm(variant) ? second_ibm : one_of_two_epson);
    }
    send_feed(con, variant);
}

}  // namespace

void print_label_525(record::RunState& run, record::PrinterVariant variant)
{
    auto& con = run.con;
    print_first_label(run, variant);
    if (run.entry_count <= first_label_limit) {
        send_sequence(con, is_ibm(variant) ? Sequence{end_of_label_ibm} : Sequence{end_of_label_epson});
    } else {
        pass_between_labels(con, variant);
        print_second_label(run, variant);
        send_sequence(con, end_of_second_label(run, variant));
    }
    // Ends the job once, after the last label, so that two labels reach the printer as one job.
    con.printer_end_job();
}

}  // namespace labels
