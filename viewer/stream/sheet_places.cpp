/*
 * Reads, changes and writes the list of places where printing goes on, and works out where it
 * starts. parse_next_places makes the entries from text, mark_for and kept_offset_for search them,
 * set_mark and keep_offset change them, and next_places_text writes them out. A kept offset shares
 * the list, as an entry whose stock begins with kept_offset_mark. Destinations are stored and
 * compared in the form destination_field gives them.
 */
#include "viewer/stream/sheet_places.hpp"

#include <algorithm>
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

// The fields of one line: separated by commas, each perhaps in double
// quotes, which may hold commas; nothing for a quote left open.
std::optional<std::vector<std::string_view>> fields_of(std::string_view line)
{
    // The fields are views into the caller's text. A comma at the end of the line gives one more,
    // empty field.
    std::vector<std::string_view> fields;
    while (true) {
        line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
        std::string_view field;
        if (line.starts_with('"')) {
            const auto close = line.find('"', 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            field = line.substr(1, close - 1);
            line = trimmed(line.substr(close + 1));
            // Only blanks may stand between the closing quote and the comma or the end. A doubled
            // quote inside a field is no escape and fails here.
            if (!line.empty() && !line.starts_with(',')) {
                return std::nullopt;
            }
        } else {
            field = trimmed(line.substr(0, line.find(',')));
            line = line.substr(std::min(line.size(), line.find(',')));
        }
        fields.push_back(field);
        if (line.empty()) {
            return fields;
        }
        line.remove_prefix(1);  // the comma
    }
}

std::optional<int> count_of(std::string_view text)
{
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field has to be a number: 3x, an empty field, 0 and a value too large for int all
    // give nothing.
    if (problem != std::errc{} || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

std::optional<PlaceLine> line_of(std::string_view text)
{
    const auto fields = fields_of(text);
    // Two or three fields: the older form; four: with the destination.
    if (!fields || fields->size() < 2 || fields->size() > 4) {
        return std::nullopt;
    }
    const bool with_destination = fields->size() == 4;
    // Skips the destination, so that 0 is the stock, 1 the place and 2 the sheet in both forms; a
    // line of two fields gets sheet 1.
    const auto field = [&](std::size_t index) { return (*fields)[index + (with_destination ? 1 : 0)]; };
    const auto place = count_of(field(1));
    const auto sheet = fields->size() >= 3 ? count_of(field(2)) : std::optional<int>(1);
    if (field(0).empty() || (with_destination && fields->front().empty()) || !place || !sheet) {
        return std::nullopt;
    }
    return PlaceLine{with_destination ? std::string(fields->front()) : std::string(),
                     SheetMark{std::string(field(0)), *place, *sheet}};
}

std::string quoted(std::string_view field)
{
    return "\"" + std::string(field) + "\"";
}

}  // namespace

std::string next_places_text(const std::vector<PlaceLine>& lines)
{
    std::string text;
    for (const auto& [destination, mark] : lines) {
        // An empty destination is left out and not written as an empty field, because line_of
        // refuses four fields with an empty first one.
        if (!destination.empty()) {
            text += quoted(destination) + ",";
        }
        text += quoted(mark.stock) + "," + quoted(std::to_string(mark.place)) + "," +
                quoted(std::to_string(mark.sheet)) + "\r\n";
    }
    return text;
}

std::optional<std::vector<PlaceLine>> parse_next_places(std::string_view text)
{
    std::vector<PlaceLine> lines;
    while (!text.empty()) {
        const auto line_end = std::min(text.size(), text.find_first_of("\r\n"));
        const auto line = text.substr(0, line_end);
        text.remove_prefix(line_end);
        text.remove_prefix(std::min(text.size(), text.find_first_not_of("\r\n")));
        if (trimmed(line).empty()) {
            continue;
        }
        auto parsed = line_of(line);
        // One bad line refuses the whole text, so the caller does not get a part of the list.
        if (!parsed) {
            return std::nullopt;
        }
        lines.push_back(std::move(*parsed));
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    return lines;
}

std::string destination_field(std::string_view destination)
{
    // A double quote or a line end in the name would break the line when it is read back. The
    // unsigned cast keeps UTF-8 bytes from 128 up out of the test for control characters.
    std::string field;
    for (const char c : destination) {
        const auto byte = static_cast<unsigned char>(c);
        field += c == '"' ? '\'' : (byte < 32 || byte == 127 ? '?' : c);
    }
    return field;
}

std::optional<SheetMark> mark_for(const std::vector<PlaceLine>& lines, std::string_view destination,
                                  std::string_view stock)
{
    const std::string own = destination_field(destination);
    // An entry for this destination wins wherever it stands in the list; otherwise the first one
    // for the stock without a destination serves.
    std::optional<SheetMark> any;
    for (const auto& line : lines) {
        if (line.mark.stock != stock) {
            continue;
        }
        if (!own.empty() && line.destination == own) {
            return line.mark;
        }
        if (line.destination.empty() && !any) {
            any = line.mark;
        }
    }
    return any;
}

std::optional<std::string> kept_offset_for(const std::vector<PlaceLine>& lines, std::string_view destination)
{
    // Unlike mark_for, this does not fall back to an entry without a destination.
    const std::string own = destination_field(destination);
    for (const auto& line : lines) {
        if (line.destination == own && line.mark.stock.starts_with(kept_offset_mark)) {
            return line.mark.stock.substr(kept_offset_mark.size());
        }
    }
    return std::nullopt;
}

void keep_offset(std::vector<PlaceLine>& lines, std::string_view destination, const std::optional<std::string>& offset)
{
    const std::string own = destination_field(destination);
    // Erasing first leaves at most one offset for the destination. The new entry has place and
    // sheet 1 because count_of refuses anything lower when the line is read back.
    std::erase_if(lines, [&](const PlaceLine& line) {
        return line.destination == own && line.mark.stock.starts_with(kept_offset_mark);
    });
    if (offset) {
        lines.push_back(PlaceLine{own, SheetMark{std::string(kept_offset_mark) + destination_field(*offset), 1, 1}});
    }
}

void set_mark(std::vector<PlaceLine>& lines, std::string_view destination, const SheetMark& mark)
{
    const std::string own = destination_field(destination);
    for (auto& line : lines) {
        if (line.destination == own && line.mark.stock == mark.stock) {
            line.mark = mark;
            return;
        }
    }
    lines.push_back({own, mark});
}

SheetMark starting_mark(const LabelStock& stock, const std::optional<SheetMark>& stored, std::optional<int> start,
                        std::optional<int> sheet)
{
    const bool same_stock = stored && machine::stock_key(stored->stock) == machine::stock_key(stock.name);
    SheetMark mark{std::string(stock.name), 1, sheet ? *sheet : (same_stock ? stored->sheet : 1)};
    if (start) {
        mark.place = *start;
    } else if (same_stock) {
        mark.place = stored->place;
    }
    const int places = stock.sheet ? stock.sheet->labels_per_sheet() : 1;
    // A place past the end becomes the start of the next sheet, however far past it is: with 30
    // places, both 31 and 65 on sheet 2 give place 1 of sheet 3.
    if (mark.place > places) {
        mark.place = 1;
        ++mark.sheet;
    }
    return mark;
}

int disk_start(int next, int labels, int places)
{
    const int on_sheet = next % places;
    // At the start of a sheet moving on gains nothing, even for more labels than it has places.
    // With 30 places, 2 labels at 28 stay; at 29 they go to 29 - 29 + 30 = 30.
    if (on_sheet == 0 || on_sheet + labels <= places) {
        return next;
    }
    return next - on_sheet + places;
}

std::string sheet_note(std::string_view stock, int sheet, int first, int last, std::string_view destination)
{
    // Equal ends read as "place 3", others as "places 3-4".
    const std::string places = first == last ? "place " + std::to_string(first)
                                             : "places " + std::to_string(first) + "-" + std::to_string(last);
    return "sheet " + std::to_string(sheet) + " of " + std::string(stock) + ": " + places + " to " +
           std::string(destination);
}

}  // namespace viewer
