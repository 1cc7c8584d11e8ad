/*
 * Shows a disk's entries and sorts them on the shared run state. show_catalog must come first,
 * since it builds the label texts that sort_catalog exchanges in place and show_sorted_catalog
 * prints. Positions count from 1, and an entry_count of -1 means an empty disk, for which the
 * loops do nothing.
 */
#include "catalog/catalog_listing.hpp"

#include <string_view>
#include <utility>

namespace catalog {
namespace {

bool lists_unsorted(const record::RunState& run)
{
    return !sorts_by_name_or_extension(run.sort_order);
}

// Anything but N or n counts as by extension, so this has a meaning only once D and d are ruled
// out.
bool sorts_by_extension(const record::RunState& run)
{
    return run.sort_order != "N" && run.sort_order != "n";
}

std::string& label_at(record::RunState& run, int position)
{
    return run.catalog.label_text[static_cast<std::size_t>(position)];
}

// A name as the listings show it: a control byte, which only a damaged disk
// holds, as "?", so that none reaches the terminal.
std::string shown_name(std::string_view name)
{
    std::string shown(name);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32) {
            c = '?';
        }
    }
    return shown;
}

// One exchange pass at `gap` over positions 1 to n; true when it exchanged.
bool exchange_pass(record::RunState& run, int n, int gap)
{
    const bool by_extension = sorts_by_extension(run);
    bool exchanged = false;
    // Compares positions `gap` apart: with n = 5 and gap = 2 these are 1 and 3, 2 and 4, 3 and 5.
    for (int j = 1; j <= n - gap; ++j) {
        const int i = j + gap;
        // Kept on purpose: set at every comparison, so a disk of one entry keeps the last disk's text
        // in its summary line.
        run.order_text = by_extension ? " by filename extension" : " by filename";
        // Equal keys must not be exchanged; otherwise two entries with the same key would change
        // places for ever and sort_catalog would never end.
        if (sort_key(label_at(run, j), by_extension) > sort_key(label_at(run, i), by_extension)) {
            std::swap(label_at(run, j), label_at(run, i));
            exchanged = true;
        }
    }
    return exchanged;
}

}  // namespace

// Puts the five extension characters before the eight of the name, so "README  TXT  " is compared
// as "TXT  README  " and equal extensions fall back on the name. The text must have at least eight
// characters, or substr throws.
std::string sort_key(const std::string& label_text, bool by_extension)
{
    return by_extension ? label_text.substr(8, 5) + label_text.substr(0, 8) : label_text;
}

bool sorts_by_name_or_extension(std::string_view sort_order)
{
    return sort_order != "D" && sort_order != "d";
}

void show_catalog(record::RunState& run)
{
    auto& con = run.con;
    auto& catalog = run.catalog;
    for (int i = 1; i <= run.entry_count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The names are printed here only when no sort follows, as the sorted listing would show
        // them again.
        if (lists_unsorted(run)) {
            con.put_text(shown_name(catalog.name_field[at]));
            con.put_text(shown_name(catalog.ext_field[at]));
        }
        // Built for every sort order and from the raw names, not the shown ones, so that the sort
        // compares the real bytes.
        catalog.label_text[at] = catalog.name_field[at] + catalog.ext_field[at];
    }
    con.put_line();
    if (run.entry_count == -1) {
        con.put_line("No files/programs on this disk.");
    } else {
        con.put_number(run.entry_count);
        con.put_text("Files on this disk ---");
        con.put_number(run.bytes_free);
        con.put_line(run.profile.first_summary_end);
    }
    con.set_colors(run.saved_foreground, run.saved_background);
    con.show_screen();
}

void sort_catalog(record::RunState& run)
{
    auto& con = run.con;
    con.clear_screen();
    con.locate(15, 12);
    con.put_line("Sorting the Directory");
    con.show_screen();
    const int n = run.entry_count;
    // A Shell sort: the gap is halved first and passes repeat until one exchanges nothing. Five
    // entries use the gaps 2 and 1. The last gap is 1, which leaves all neighbours in order; with
    // one entry or none no pass runs.
    for (int gap = n; gap > 1;) {
        gap /= 2;
        while (exchange_pass(run, n, gap)) {
        }
    }
    show_sorted_catalog(run);
}

void show_sorted_catalog(record::RunState& run)
{
    auto& con = run.con;
    con.clear_screen();
    for (int j = 1; j <= run.entry_count; ++j) {
        con.put_text(shown_name(label_at(run, j)));
    }
    con.put_line();
    if (run.entry_count == -1) {
        con.put_line("No files/programs on this disk");
        return;
    }
    con.put_number(run.entry_count);
    con.put_text(" files on this disk sorted");
    con.put_text(run.order_text);
    con.put_text(" --- ");
    con.put_number(run.bytes_free);
    con.put_line("bytes free");
}

}  // namespace catalog
