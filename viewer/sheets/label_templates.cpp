/*
 * Turns gLabels template files into label stocks, and finds or lists those stocks by name. A
 * file's text is read with a size bound and parsed by libxml2, and its Template elements are
 * sorted into stocks, named shapes that are not drawn, and skipped entries with a reason. While
 * one template is read, its page, label and grids fill one SheetGeometry in inches, and a Reading
 * keeps the first problem, so the steps may run on after a bad value and sheet_of decides at the
 * end. Lookup and listing walk the same sources in the same order, because the first stock of a
 * name wins.
 */
#include "viewer/sheets/label_templates.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "host/system/bounded_file.hpp"
#include "host/system/long_options.hpp"
#include "machine/stock_fit.hpp"

namespace viewer {
namespace {

namespace fs = std::filesystem;

// Lets a unique_ptr own the parsed tree. The xmlNode pointers used throughout point into that
// tree, so they are valid only while its Document lives; what outlasts it is copied into strings
// and numbers.
struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// One suffix and the inches in one of that unit. No suffix here is the ending of another, so the
// order in which length_of tries them does not matter.
struct Unit {
    std::string_view suffix;
    double inches;
};

// gLabels' units; a bare number is in points.
constexpr std::array units{
    Unit{"pt", 1.0 / 72}, Unit{"in", 1.0}, Unit{"mm", 1.0 / 25.4}, Unit{"cm", 1.0 / 2.54}, Unit{"pc", 1.0 / 6},
};

// The paper sizes of the templates' `size`, for a folder without gLabels'
// paper-sizes.xml beside it.
struct PaperSize {
    std::string_view id;
    double width;
    double height;
};
// Sizes in inches, upright: A4 is 210 / 25.4 = 8.27 by 297 / 25.4 = 11.69. papers_in loads these
// first, so an entry of the same id in paper-sizes.xml replaces the one here.
constexpr std::array known_papers{
    PaperSize{"US-Letter", 8.5, 11.0},       PaperSize{"A4", 210 / 25.4, 297 / 25.4},
    PaperSize{"US-Legal", 8.5, 14.0},        PaperSize{"A5", 148 / 25.4, 210 / 25.4},
    PaperSize{"A3", 297 / 25.4, 420 / 25.4}, PaperSize{"A6", 105 / 25.4, 148 / 25.4},
};

using Papers = std::map<std::string, std::pair<double, double>, std::less<>>;

std::string attribute(xmlNode* node, const char* name)
{
    // xmlGetProp hands over an allocated copy, which has to go back through xmlFree once the text
    // is taken. A missing attribute and an empty one both come out as an empty string, and callers
    // treat them alike.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return {};
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool named(const xmlNode* node, std::string_view name)
{
    // The type is tested first because nodes that are not elements can have a null name, which
    // must not be compared as a string.
    return node->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(node->name) == name;
}

std::vector<xmlNode*> children(xmlNode* node, std::string_view name)
{
    std::vector<xmlNode*> found;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (named(child, name)) {
            found.push_back(child);
        }
    }
    return found;
}

// An attribute's value as a line about it shows it: control bytes as '?',
// and no more than a few words of it.
std::string shown_value(std::string_view text)
{
    constexpr std::size_t most_shown = 40;
    if (text.size() <= most_shown) {
        return host::shown_word(text);
    }
    std::size_t end = most_shown;
    // The text is longer than 40 bytes, so text[40] exists. If a two-byte character fills bytes 39
    // and 40, byte 40 is a continuation byte and the cut moves back to 39, leaving the whole
    // character out.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
        --end;  // not inside a UTF-8 sequence
    }
    return host::shown_word(text.substr(0, end)) + "...";
}

// What is read of one template: the first thing that makes it not sound.
class Reading {
public:
    [[nodiscard]] bool sound() const { return problem_.empty(); }
    [[nodiscard]] const std::string& problem() const { return problem_; }
    void fail(std::string why)
    {
        // Later problems are often only consequences of the first, such as the zero that length
        // returns for a bad value, so the first one is kept.
        if (problem_.empty()) {
            problem_ = std::move(why);
        }
    }
    // A length that must be above zero (when it is used at all).
    void positive(double value, const char* what)
    {
        // A missing attribute reads as 0, so this is also what catches a required width or height
        // that the template does not give.
        if (value <= 0) {
            fail(std::string(what) + " is not above zero");
        }
    }

private:
    // Empty means sound, so fail must be given a text that is not empty.
    std::string problem_;
};

// A length in inches: "2.75in", "70mm", "198.425" (points); empty is 0.
// Nothing for a text that is no number, or for a length that is not
// finite or runs past the longest a template may give.
std::optional<double> length_of(std::string_view text)
{
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return 0.0;
    }
    // Points unless a suffix says otherwise: "198.425" gives 198.425 / 72 = 2.756 inches, the same
    // as "70mm" by 70 / 25.4.
    double factor = 1.0 / 72;
    for (const auto& unit : units) {
        if (text.ends_with(unit.suffix)) {
            factor = unit.inches;
            text.remove_suffix(unit.suffix.size());
            break;
        }
    }
    double value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up all that is left after the suffix, so "70x" and a lone "mm" are
    // refused rather than read in part.
    if (problem != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    value *= factor;
    // from_chars accepts "inf" and "nan", so a text that parsed may still be no usable length. The
    // bound is tested after the conversion to inches and on the absolute value; a negative length
    // within it passes, and callers that cannot use one test for it themselves.
    if (!std::isfinite(value) || std::abs(value) > machine::longest_stock_length) {
        return std::nullopt;
    }
    return value;
}

double length(xmlNode* node, const char* name, Reading& reading)
{
    const std::string text = attribute(node, name);
    const auto value = length_of(text);
    if (!value) {
        // The failure is noted in the reading and 0 is returned, so a caller must ask
        // reading.sound() before it relies on the value.
        reading.fail(std::string(name) + "=\"" + shown_value(text) + "\" is not a length within 10 m");
    }
    return value.value_or(0.0);
}

// Labels across or down a Layout: no template has more, and a hand-edited
// count far past it would overflow the count of places.
constexpr int most_in_a_row = 1000;

int count(xmlNode* node, const char* name, Reading& reading)
{
    const std::string text = attribute(node, name);
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Unlike a length, a count has no default: a missing attribute is an empty text, which
    // from_chars refuses. The upper bound keeps one grid to at most 1000 x 1000 = 1000000 places,
    // which an int holds.
    if (problem != std::errc{} || end != text.data() + text.size() || value <= 0 || value > most_in_a_row) {
        reading.fail(std::string(name) + "=\"" + shown_value(text) + "\" is not a count of 1 to " +
                     std::to_string(most_in_a_row));
        return 0;
    }
    return value;
}

// XML_PARSE_BIG_LINES: the line of a template past line 65535 is known too.
constexpr int parse_options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

Document parsed(std::string_view text, const fs::path& file)
{
    // A file read through text_of has at most longest_template_file bytes, 4 MiB, so its size fits
    // the int that libxml2 takes. The result is null when the text is not well-formed, and callers
    // test for that.
    return Document(xmlReadMemory(text.data(), static_cast<int>(text.size()), file.c_str(), nullptr, parse_options));
}

// "FILE:LINE: Brand Part skipped: why".
std::string skipped_line(const fs::path& file, xmlNode* node, const std::string& name, const std::string& why)
{
    // The line is that of the Template element, even when the value at fault stands on an element
    // inside it.
    return host::shown_word(file.string()) + ":" + std::to_string(xmlGetLineNo(node)) + ": " + host::shown_word(name) +
           " skipped: " + why;
}

Papers papers_in(std::optional<std::string_view> paper_sizes, const fs::path& file)
{
    Papers papers;
    for (const auto& paper : known_papers) {
        papers[std::string(paper.id)] = {paper.width, paper.height};
    }
    const Document document = paper_sizes ? parsed(*paper_sizes, file) : Document();
    // Without a file, or with one that does not parse, the built-in sizes alone are used; a
    // template that gives its own width and height needs neither.
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr) {
        return papers;
    }
    for (xmlNode* node : children(root, "Paper-size")) {
        // A new Reading for each paper, so that one bad entry is left out without spoiling those
        // after it.
        Reading reading;
        const double width = length(node, "width", reading);
        const double height = length(node, "height", reading);
        if (reading.sound() && width > 0 && height > 0) {
            papers[attribute(node, "id")] = {width, height};
        }
    }
    return papers;
}

// A template's page: a paper size by name, a page of its own width and
// height ("Other"), or a roll, of which only the width is given: its page
// is one section, as long as its labels reach (roll_section).
void read_page(xmlNode* template_node, const Papers& papers, SheetGeometry& sheet, Reading& reading)
{
    const std::string paper = attribute(template_node, "size");
    sheet.roll = paper == "roll";
    // A known paper settles both sides, and the template's own width and height are not looked at.
    // "roll" is kept out of the lookup so that a paper with that id cannot turn a roll into a
    // sheet.
    if (const auto found = papers.find(paper); found != papers.end() && !sheet.roll) {
        sheet.page_width = found->second.first;
        sheet.page_height = found->second.second;
        return;
    }
    sheet.page_width = length(template_node, "width", reading);
    if (!sheet.roll) {
        sheet.page_height = length(template_node, "height", reading);
    }
}

void read_margin_and_layouts(xmlNode* label, SheetGeometry& sheet, Reading& reading)
{
    for (xmlNode* margin : children(label, "Markup-margin")) {
        sheet.markup_margin = length(margin, "size", reading);
    }
    int places = 0;
    for (xmlNode* layout : children(label, "Layout")) {
        // Braces evaluate their arguments from left to right, so the problem kept is that of the
        // first bad attribute in this order. Offsets and pitches may be left out and are then 0;
        // nx and ny may not.
        const LabelGrid grid{count(layout, "nx", reading),  count(layout, "ny", reading),
                             length(layout, "x0", reading), length(layout, "y0", reading),
                             length(layout, "dx", reading), length(layout, "dy", reading)};
        // This also stops on a problem noted before the layouts, such as a bad label width. The
        // grids then stay empty, but sheet_of's complaint about a missing Layout does not replace
        // the earlier problem.
        if (!reading.sound()) {
            return;
        }
        places += grid.places();  // each at most a thousand by a thousand
        // Tested after each grid, so the sum never grows by more than one grid past the limit
        // before reading stops.
        if (places > machine::most_labels_a_sheet) {
            reading.fail("more than " + std::to_string(machine::most_labels_a_sheet) + " labels a sheet");
            return;
        }
        sheet.grids.push_back(grid);
    }
}

// Labels cut out of the page (or the roll), in rows and columns.
void read_rectangle(xmlNode* label, SheetGeometry& sheet, Reading& reading)
{
    sheet.label_width = length(label, "width", reading);
    sheet.label_height = length(label, "height", reading);
    sheet.corner_radius = length(label, "round", reading);
    // Zero is allowed and means square corners, so this is a test of its own rather than
    // Reading::positive.
    if (sheet.corner_radius < 0) {
        reading.fail("round is below zero");
    }
    read_margin_and_layouts(label, sheet, reading);
}

// A tape cut to length, a label a page: as long as its default length,
// else its longest, else its shortest; across the middle of the roll
// unless a Layout places it.
void read_tape(xmlNode* label, SheetGeometry& sheet, Reading& reading)
{
    if (!sheet.roll) {
        reading.fail("a tape cut to length on a page that is no roll");
    }
    sheet.label_width = length(label, "width", reading);
    for (const char* name : {"default_height", "max_height", "min_height"}) {
        const double given = length(label, name, reading);
        if (given < 0) {
            reading.fail(std::string(name) + " is below zero");
        }
        // The first length that is not zero stays: with no default_height and a max_height of
        // 10in, the tape is 10 inches long whatever min_height says. The loop still reads all
        // three, so a bad value in an unused one also makes the template unsound.
        if (sheet.label_height == 0) {
            sheet.label_height = given;
        }
    }
    read_margin_and_layouts(label, sheet, reading);
    if (sheet.grids.empty()) {
        // Half of what the label leaves free goes on the left: a 2.0 inch tape on a 2.4 inch roll
        // starts at 0.2. Sheet_of has read the page before this, so page_width is known.
        sheet.grids.push_back(LabelGrid{1, 1, (sheet.page_width - sheet.label_width) / 2, 0, 0, 0});
    }
}

// The rectangular label kinds a template may hold, with what reads each.
struct LabelKind {
    // The element's name, by which read_template looks for the label and sheet_of chooses its
    // wording.
    std::string_view node;
    void (*read)(xmlNode* label, SheetGeometry& sheet, Reading& reading);
};
constexpr std::array label_kinds{LabelKind{"Label-rectangle", read_rectangle},
                                 LabelKind{"Label-continuous", read_tape}};

// A roll's page is one section of it: down to its last row of labels and
// as far again as the top margin, so that page follows page at the
// template's pitch. Every label lies inside the roll's width, and the
// section is no longer than a template's longest length.
void roll_section(SheetGeometry& sheet, Reading& reading)
{
    constexpr double tolerance = 0.001;  // inches: a template's sizes rounded to the hundredth of a mm
    // The starting values are ones that any grid replaces or that pass the checks below. At least
    // one grid is needed, or top would stay at the largest double; sheet_of calls this only for a
    // sound reading, and that rules out empty grids.
    double left = sheet.page_width;
    double right = 0;
    double top = std::numeric_limits<double>::max();
    double bottom = 0;
    for (const auto& grid : sheet.grids) {
        // Only the first and last label of a row or column can be outermost, so these two stand
        // for the whole grid. Both are compared on every side because a negative pitch puts the
        // last label left of or above the first.
        const double last_left = grid.first_left + (grid.across - 1) * grid.pitch_across;
        const double last_top = grid.first_top + (grid.down - 1) * grid.pitch_down;
        left = std::min({left, grid.first_left, last_left});
        right = std::max({right, grid.first_left + sheet.label_width, last_left + sheet.label_width});
        top = std::min({top, grid.first_top, last_top});
        bottom = std::max({bottom, grid.first_top + sheet.label_height, last_top + sheet.label_height});
    }
    // Three labels 1 inch high, the first at 0.0625 and a pitch of 1.125, reach down to 0.0625 + 2
    // x 1.125 + 1 = 3.3125. Adding the top margin gives 3.375, which is three pitches, so the next
    // page goes on in step.
    sheet.page_height = bottom + top;
    if (left < -tolerance || right > sheet.page_width + tolerance) {
        reading.fail("a label lies past the roll's edges");
    } else if (top < 0) {
        reading.fail("a label lies above the roll's section");
    } else if (sheet.page_height > machine::longest_stock_length) {
        reading.fail("a section of the roll is longer than 10 m");
    }
}

// The sheet of a template's rectangular label; why not, when it is not
// sound.
std::optional<SheetGeometry> sheet_of(xmlNode* template_node, xmlNode* label, const LabelKind& kind,
                                      const Papers& papers, const std::string& product, Reading& reading)
{
    SheetGeometry sheet;
    sheet.product = product;
    // The page comes before the label because read_tape needs to know whether it is a roll and how
    // wide.
    read_page(template_node, papers, sheet, reading);
    kind.read(label, sheet, reading);
    reading.positive(sheet.page_width, sheet.roll ? "the roll's width" : "the page's width");
    reading.positive(sheet.label_width, "the label's width");
    reading.positive(sheet.label_height, kind.node == "Label-continuous" ? "the tape's length" : "the label's height");
    if (sheet.grids.empty()) {
        reading.fail("no Layout places its labels");
    }
    if (reading.sound() && sheet.roll) {
        roll_section(sheet, reading);
    }
    // Checked last because a roll's height exists only after roll_section. For a roll that was
    // already unsound the height was never worked out, but the earlier problem is the one that is
    // kept.
    reading.positive(sheet.page_height, "the page's height");
    if (!reading.sound()) {
        return std::nullopt;
    }
    return sheet;
}

LabelStock stock_of(const std::string& name, std::string description, SheetGeometry sheet, const fs::path& file)
{
    // The larger label is tried first with a temporary stock, and no fit problem means that it
    // fits. The sheet is copied into that trial, so this has to come before the sheet is moved
    // into the real stock.
    const bool holds_525 =
        !machine::fit_problem(LabelStock{name, {}, sheet, {}, {}, {}}, machine::LabelSize::five_and_a_quarter);
    LabelStock stock{name, std::move(description), std::move(sheet), {}, file.string(), {}};
    stock.size = holds_525 ? machine::LabelSize::five_and_a_quarter : machine::LabelSize::three_and_a_half;
    return stock;
}

// Each starts with "Label-", the six characters that read_template cuts off to name the shape:
// "Label-round" becomes "round".
constexpr std::array other_shapes{"Label-round", "Label-ellipse", "Label-cd"};

void read_template(xmlNode* node, const Papers& papers, const fs::path& file, TemplateFile& read)
{
    const std::string brand = attribute(node, "brand");
    const std::string part = attribute(node, "part");
    const std::string name = brand + " " + part;
    if (const std::string equiv = attribute(node, "equiv"); !equiv.empty()) {
        const std::string original = machine::stock_key(brand + " " + equiv);
        // Only templates already read from this file are searched, so the original must come
        // first. A copy is stored under its own name like any other stock, so an equivalent of an
        // equivalent is found too.
        for (const auto& stock : read.stocks) {
            if (machine::stock_key(stock.name) == original) {
                // The copy is complete before push_back, which may move the vector's storage and
                // leave `stock` dangling; returning straight after it also ends the loop over that
                // vector.
                auto copy = stock;
                copy.name = name;
                copy.description = "as " + stock.name + ": " + stock.description;
                read.stocks.push_back(std::move(copy));
                return;
            }
        }
        // An equivalent of a shape that is not drawn takes over the shape, so that find_stock can
        // say why this name is not offered.
        for (const auto& [other, shape] : read.other_shapes) {
            if (machine::stock_key(other) == original) {
                read.other_shapes.emplace_back(name, std::string(shape));
                return;
            }
        }
        read.skipped.push_back({name, skipped_line(file, node, name,
                                                   "its equivalent " + shown_value(brand + " " + equiv) +
                                                       " is no sound rectangular template before it")});
        return;
    }
    for (const char* shape : other_shapes) {
        if (!children(node, shape).empty()) {
            read.other_shapes.emplace_back(name, std::string(shape).substr(6));
            return;
        }
    }
    // The first kind that the template holds decides, and only its first label element is read.
    for (const auto& kind : label_kinds) {
        const auto labels = children(node, kind.node);
        if (labels.empty()) {
            continue;
        }
        std::string description = attribute(node, "_description");
        if (description.empty()) {
            description = attribute(node, "description");
        }
        Reading reading;
        if (auto sheet = sheet_of(node, labels.front(), kind, papers, name, reading)) {
            read.stocks.push_back(stock_of(name, std::move(description), std::move(*sheet), file));
        } else {
            read.skipped.push_back({name, skipped_line(file, node, name, reading.problem())});
        }
        return;
    }
}

std::vector<fs::path> files_in(const fs::path& place)
{
    std::error_code error;
    // A path that is no folder, or does not exist, is returned as it is; read_template_file then
    // tells a missing file from an unreadable one.
    if (!fs::is_directory(place, error)) {
        return {place};
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(place, error)) {
        if (entry.path().extension() == ".xml" && entry.path().filename() != paper_sizes_name) {
            files.push_back(entry.path());
        }
    }
    // A folder is listed in no particular order, and the first stock of a name wins, so without
    // the sort the winner could differ from one machine to another.
    std::sort(files.begin(), files.end());
    return files;
}

std::string shown_names(const StockSources& sources)
{
    std::string names;
    for (const auto& place : sources.places) {
        names += (names.empty() ? "" : ", ") + host::shown_word(place.string());
    }
    return names.empty() ? "no template folder" : names;
}

// A template file, or the paper sizes beside it; nothing for one that is
// not there (a source folder need not exist).
struct FileText {
    // With neither this nor a refusal, the file does not exist.
    std::optional<std::string> text;
    std::optional<std::string> refusal;  // "FILE skipped: why" for one that is there but cannot be read
};

FileText text_of(const fs::path& file)
{
    auto read = host::read_bounded_file(file, longest_template_file);
    if (read.text) {
        return {std::move(read.text), std::nullopt};
    }
    if (read.error == ENOENT) {
        return {};
    }
    return {std::nullopt, host::shown_word(file.string()) + " skipped: " + read.problem};
}

// Each file of the sources in turn, until `take` says it has what it
// wanted.
template <typename Take>
void read_sources(const StockSources& sources, Take take)
{
    for (const auto& place : sources.places) {
        for (const auto& file : files_in(place)) {
            if (take(read_template_file(file))) {
                return;
            }
        }
    }
}

}  // namespace

StockSources default_stock_sources(const std::optional<fs::path>& stock_file)
{
    StockSources sources;
    if (stock_file) {
        sources.places.push_back(*stock_file);
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CONFIG_HOME counts as unset, and HOME is used instead. The order of the pushes
    // is the order of precedence: the named file, the user's folder, the system's.
    if (config != nullptr && *config != '\0') {
        sources.places.push_back(fs::path(config) / "libglabels" / "templates");
    } else if (home != nullptr && *home != '\0') {
        sources.places.push_back(fs::path(home) / ".config" / "libglabels" / "templates");
    }
    sources.places.emplace_back(system_template_folder);
    return sources;
}

TemplateFile read_template_text(std::string_view templates, std::optional<std::string_view> paper_sizes,
                                const fs::path& file)
{
    TemplateFile read;
    const Document document = parsed(templates, file);
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr || !named(root, "Glabels-templates")) {
        read.problem = "'" + host::shown_word(file.string()) + "' is not a gLabels template file";
        return read;
    }
    const Papers papers = papers_in(paper_sizes, file.parent_path() / paper_sizes_name);
    for (xmlNode* node : children(root, "Template")) {
        read_template(node, papers, file, read);
    }
    return read;
}

TemplateFile read_template_file(const fs::path& file)
{
    auto templates = text_of(file);
    if (!templates.text) {
        TemplateFile read;
        read.problem = templates.refusal.value_or("'" + host::shown_word(file.string()) + "' is not there");
        // A file that is not there sets only the problem and adds no skipped line, so a source
        // folder that does not exist is passed over quietly in a listing.
        if (templates.refusal) {
            read.skipped.push_back({{}, *templates.refusal});
        }
        return read;
    }
    auto paper_sizes = text_of(file.parent_path() / paper_sizes_name);
    auto read = read_template_text(*templates.text, paper_sizes.text, file);
    if (paper_sizes.refusal) {
        // The empty name marks a line about a whole file. It goes first, since templates skipped
        // for an unknown paper may follow from it.
        read.skipped.insert(read.skipped.begin(), {{}, *paper_sizes.refusal});
    }
    return read;
}

StockLookup find_stock(std::string_view name, const StockSources& sources)
{
    // Built-in stocks are tried before any file is opened, so a template cannot replace one of the
    // same name.
    if (const auto* built_in = machine::find_built_in_stock(name)) {
        return {*built_in, {}};
    }
    const std::string key = machine::stock_key(name);
    StockLookup lookup;
    std::string files_skipped;
    // Within a file, sound stocks are searched before other shapes and skipped templates. The
    // first file that knows the name in any of these ways ends the search, and later files are not
    // read.
    read_sources(sources, [&](TemplateFile read) {
        for (auto& stock : read.stocks) {
            if (machine::stock_key(stock.name) == key) {
                lookup.stock = std::move(stock);
                return true;
            }
        }
        for (const auto& [other, shape] : read.other_shapes) {
            if (machine::stock_key(other) == key) {
                lookup.problem =
                    host::shown_word(other) + " is a " + shape + " label: only rectangular labels are drawn";
                return true;
            }
        }
        for (const auto& skipped : read.skipped) {
            if (skipped.name.empty()) {
                // Files that could not be read are only collected here; they reach the user if the
                // name turns up nowhere, since one of them might have held it.
                files_skipped += "; " + skipped.line;
            } else if (machine::stock_key(skipped.name) == key) {
                lookup.problem = skipped.line;
                return true;
            }
        }
        return false;
    });
    if (lookup.stock || !lookup.problem.empty()) {
        return lookup;
    }
    lookup.problem = "unknown stock '" + host::shown_word(name) + "': not one of " + machine::built_in_stock_names() +
                     ", nor a template in " + shown_names(sources) + " (tagview --list-stocks)" + files_skipped;
    return lookup;
}

std::string stock_line(const LabelStock& stock)
{
    std::string name = stock.name;
    // Columns are padded to a least width but always keep two spaces: a name of 10 characters is
    // filled to 24, one of 30 to 32, so a long name shifts its line instead of running into the
    // next column.
    name.resize(std::max<std::size_t>(name.size() + 2, 24), ' ');
    if (!stock.sheet) {
        return name + "continuous strip, one label every pitch (" + stock.source + ")";
    }
    const SheetGeometry& sheet = *stock.sheet;
    std::string page = sheet.roll ? "roll " + machine::length_text(sheet.page_width) + " wide"
                                  : machine::size_text(sheet.page_width, sheet.page_height);
    page.resize(std::max<std::size_t>(page.size() + 2, 20), ' ');
    std::string places = std::to_string(sheet.labels_per_sheet()) + (sheet.roll ? " a page" : " a sheet");
    places.resize(std::max<std::size_t>(places.size() + 2, 12), ' ');
    std::string label = machine::size_text(sheet.label_width, sheet.label_height);
    label.resize(std::max<std::size_t>(label.size() + 2, 20), ' ');
    std::string description = stock.description;
    if (!description.empty()) {
        description.resize(std::max<std::size_t>(description.size() + 2, 28), ' ');
    }
    return name + page + places + label + description + stock.source;
}

StockList every_stock(const StockSources& sources)
{
    const auto built_in = machine::built_in_stocks();
    StockList list{{built_in.begin(), built_in.end()}, {}};
    std::set<std::string> keys;
    for (const auto& stock : list.stocks) {
        keys.insert(machine::stock_key(stock.name));
    }
    read_sources(sources, [&](TemplateFile read) {
        for (auto& stock : read.stocks) {
            // insert reports whether the key is new, so later stocks with the same key, including
            // those that match a built-in one, are dropped.
            if (keys.insert(machine::stock_key(stock.name)).second) {
                list.stocks.push_back(std::move(stock));
            }
        }
        for (auto& skipped : read.skipped) {
            list.skipped.push_back(std::move(skipped.line));
        }
        // Never satisfied, so that every source is read to the end.
        return false;
    });
    return list;
}

}  // namespace viewer
