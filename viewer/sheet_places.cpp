/*
 * Works out which place on which sheet the next label takes, and converts that mark to and from a
 * one-line text record. A stored mark counts only for the stock it was made with, and an explicit
 * start overrides its place. Places and sheets count from 1 in marks and notes, but disk_start
 * counts from 0. Nothing here touches a file or keeps state between calls.
 */
#include "viewer/sheet_places.hpp"

#include <charconv>
#include <vector>

namespace viewer {
namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The fields of one line: separated by commas, each perhaps in quotes.
std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        const auto comma = line.find(',');
        std::string_view field = trimmed(line.substr(0, comma));
        // The length test keeps a lone quote mark from serving as both the opening and the closing
        // one.
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
            field = field.substr(1, field.size() - 2);
        }
        fields.push_back(field);
        if (comma == std::string_view::npos) {
            return fields;
        }
        line = line.substr(comma + 1);
    }
}

std::optional<int> count_of(std::string_view text)
{
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be a number from 1 up: an empty field, "0", "3x" and a value too large
    // for an int are all refused.
    if (problem != std::errc{} || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string next_place_record(const SheetMark& mark)
{
    return "\"" + mark.stock + "\",\"" + std::to_string(mark.place) + "\",\"" + std::to_string(mark.sheet) + "\"\r\n";
}

std::optional<SheetMark> parse_next_place(std::string_view text)
{
    const auto line_end = text.find_first_of("\r\n");
    // Further line ends may follow the first, but no other character.
    if (line_end != std::string_view::npos && text.find_first_not_of("\r\n", line_end) != std::string_view::npos) {
        return std::nullopt;  // one line only
    }
    const auto fields = fields_of(text.substr(0, line_end));
    if (fields.size() < 2 || fields.size() > 3 || fields[0].empty()) {
        return std::nullopt;
    }
    const auto place = count_of(fields[1]);
    // A record with two fields stands for sheet 1; a third field that is present but bad refuses
    // the whole record.
    const auto sheet = fields.size() == 3 ? count_of(fields[2]) : std::optional<int>(1);
    if (!place || !sheet) {
        return std::nullopt;
    }
    return SheetMark{std::string(fields[0]), *place, *sheet};
}

SheetMark starting_mark(const LabelStock& stock, const std::optional<SheetMark>& stored, std::optional<int> start)
{
    const bool same_stock = stored && machine::stock_key(stored->stock) == machine::stock_key(stock.name);
    // The sheet number carries on from the stored mark even when a start is given, as long as the
    // stock is the same.
    SheetMark mark{std::string(stock.name), 1, same_stock ? stored->sheet : 1};
    if (start) {
        mark.place = *start;
    } else if (same_stock) {
        mark.place = stored->place;
    }
    const int places = stock.sheet ? stock.sheet->labels_per_sheet() : 1;
    // One past the last place means the sheet is full: place 31 of 30 becomes place 1 of the next
    // sheet. A larger excess also moves on by one sheet only.
    if (mark.place > places) {
        mark.place = 1;
        ++mark.sheet;
    }
    return mark;
}

int disk_start(int next, int labels, int places)
{
    const int on_sheet = next % places;
    // Keeps a disk's labels on one sheet where they fit. With 30 places, 4 labels from 26 fill it
    // exactly and stay, while from 28 they would reach 32 and move to 30, the next sheet's first
    // place. At the top of a sheet nothing is skipped, even for more labels than a sheet holds.
    if (on_sheet == 0 || on_sheet + labels <= places) {
        return next;
    }
    return next - on_sheet + places;
}

const LabelStock& default_sheet_stock(LabelSize size, bool a4)
{
    const bool small = size == LabelSize::three_and_a_half;
    const std::string_view name = a4 ? (small ? "a4-35" : "a4-525") : (small ? "letter-35" : "letter-525");
    // All four names must stay known to find_label_stock, as its result is dereferenced at once.
    return *find_label_stock(name);
}

std::string sheet_note(std::string_view stock, int sheet, int first, int last, std::string_view destination)
{
    // A single label reads "place 4", several read "places 4-6".
    const std::string places = first == last ? "place " + std::to_string(first)
                                             : "places " + std::to_string(first) + "-" + std::to_string(last);
    return "sheet " + std::to_string(sheet) + " of " + std::string(stock) + ": " + places + " to " +
           std::string(destination);
}

}  // namespace viewer
