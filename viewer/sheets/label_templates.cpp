#include "viewer/sheets/label_templates.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "machine/stock_fit.hpp"

namespace viewer {
namespace {

namespace fs = std::filesystem;

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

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
constexpr std::array known_papers{
    PaperSize{"US-Letter", 8.5, 11.0},       PaperSize{"A4", 210 / 25.4, 297 / 25.4},
    PaperSize{"US-Legal", 8.5, 14.0},        PaperSize{"A5", 148 / 25.4, 210 / 25.4},
    PaperSize{"A3", 297 / 25.4, 420 / 25.4}, PaperSize{"A6", 105 / 25.4, 148 / 25.4},
};

using Papers = std::map<std::string, std::pair<double, double>, std::less<>>;

std::string attribute(xmlNode* node, const char* name)
{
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

// A length in inches: "2.75in", "70mm", "198.425" (points); empty is 0.
std::optional<double> length_of(std::string_view text)
{
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return 0.0;
    }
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
    if (problem != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value * factor;
}

double length(xmlNode* node, const char* name, bool& sound)
{
    const auto value = length_of(attribute(node, name));
    sound = sound && value.has_value();
    return value.value_or(0.0);
}

int count(xmlNode* node, const char* name, bool& sound)
{
    const std::string text = attribute(node, name);
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    sound = sound && problem == std::errc{} && end == text.data() + text.size() && value > 0;
    return value;
}

Document parsed(const fs::path& file)
{
    return Document(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

Papers papers_beside(const fs::path& file)
{
    Papers papers;
    for (const auto& paper : known_papers) {
        papers[std::string(paper.id)] = {paper.width, paper.height};
    }
    const Document document = parsed(file.parent_path() / "paper-sizes.xml");
    if (!document) {
        return papers;
    }
    for (xmlNode* node : children(xmlDocGetRootElement(document.get()), "Paper-size")) {
        bool sound = true;
        const double width = length(node, "width", sound);
        const double height = length(node, "height", sound);
        if (sound && width > 0 && height > 0) {
            papers[attribute(node, "id")] = {width, height};
        }
    }
    return papers;
}

// The sheet of a template's Label-rectangle, or nothing when it is not sound.
std::optional<SheetGeometry> sheet_of(xmlNode* template_node, xmlNode* label, const Papers& papers,
                                      const std::string& product)
{
    bool sound = true;
    SheetGeometry sheet;
    sheet.product = product;
    const std::string paper = attribute(template_node, "size");
    if (const auto found = papers.find(paper); found != papers.end()) {
        sheet.page_width = found->second.first;
        sheet.page_height = found->second.second;
    } else {
        sheet.page_width = length(template_node, "width", sound);
        sheet.page_height = length(template_node, "height", sound);
    }
    sheet.label_width = length(label, "width", sound);
    sheet.label_height = length(label, "height", sound);
    sheet.corner_radius = length(label, "round", sound);
    for (xmlNode* margin : children(label, "Markup-margin")) {
        sheet.markup_margin = length(margin, "size", sound);
    }
    for (xmlNode* layout : children(label, "Layout")) {
        sheet.grids.push_back(LabelGrid{count(layout, "nx", sound), count(layout, "ny", sound),
                                        length(layout, "x0", sound), length(layout, "y0", sound),
                                        length(layout, "dx", sound), length(layout, "dy", sound)});
    }
    const bool sized = sheet.page_width > 0 && sheet.page_height > 0 && sheet.label_width > 0 && sheet.label_height > 0;
    if (!sound || !sized || sheet.grids.empty()) {
        return std::nullopt;
    }
    return sheet;
}

LabelStock stock_of(const std::string& name, std::string description, SheetGeometry sheet, const fs::path& file)
{
    const bool holds_525 =
        !machine::fit_problem(LabelStock{name, {}, sheet, {}, {}}, machine::LabelSize::five_and_a_quarter);
    const int places = sheet.labels_per_sheet();
    const std::string label = machine::size_text(sheet.label_width, sheet.label_height);
    LabelStock stock{name, std::move(description), std::move(sheet), {}, file.string()};
    stock.size = holds_525 ? machine::LabelSize::five_and_a_quarter : machine::LabelSize::three_and_a_half;
    stock.description += (stock.description.empty() ? "" : ", ") + std::to_string(places) + " labels of " + label;
    return stock;
}

constexpr std::array other_shapes{"Label-round", "Label-ellipse", "Label-cd"};

void read_template(xmlNode* node, const Papers& papers, const fs::path& file, TemplateFile& read)
{
    const std::string brand = attribute(node, "brand");
    const std::string part = attribute(node, "part");
    const std::string name = brand + " " + part;
    if (const std::string equiv = attribute(node, "equiv"); !equiv.empty()) {
        const std::string original = machine::stock_key(brand + " " + equiv);
        for (const auto& stock : read.stocks) {
            if (machine::stock_key(stock.name) == original) {
                auto copy = stock;
                copy.name = name;
                copy.description = "as " + stock.name + ": " + stock.description;
                read.stocks.push_back(std::move(copy));
                return;
            }
        }
        return;
    }
    for (const char* shape : other_shapes) {
        if (!children(node, shape).empty()) {
            read.other_shapes.emplace_back(name, std::string(shape).substr(6));
            return;
        }
    }
    const auto labels = children(node, "Label-rectangle");
    if (labels.empty()) {
        return;
    }
    std::string description = attribute(node, "_description");
    if (description.empty()) {
        description = attribute(node, "description");
    }
    if (auto sheet = sheet_of(node, labels.front(), papers, name)) {
        read.stocks.push_back(stock_of(name, std::move(description), std::move(*sheet), file));
    }
}

std::vector<fs::path> files_in(const fs::path& place)
{
    std::error_code error;
    if (!fs::is_directory(place, error)) {
        return {place};
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(place, error)) {
        if (entry.path().extension() == ".xml" && entry.path().filename() != "paper-sizes.xml") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string shown_names(const StockSources& sources)
{
    std::string names;
    for (const auto& place : sources.places) {
        names += (names.empty() ? "" : ", ") + place.string();
    }
    return names.empty() ? "no template folder" : names;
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
    if (config != nullptr && *config != '\0') {
        sources.places.push_back(fs::path(config) / "libglabels" / "templates");
    } else if (home != nullptr && *home != '\0') {
        sources.places.push_back(fs::path(home) / ".config" / "libglabels" / "templates");
    }
    sources.places.emplace_back(system_template_folder);
    return sources;
}

TemplateFile read_template_file(const fs::path& file)
{
    TemplateFile read;
    const Document document = parsed(file);
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr || !named(root, "Glabels-templates")) {
        read.problem = "'" + file.string() + "' is not a gLabels template file";
        return read;
    }
    const Papers papers = papers_beside(file);
    for (xmlNode* node : children(root, "Template")) {
        read_template(node, papers, file, read);
    }
    return read;
}

StockLookup find_stock(std::string_view name, const StockSources& sources)
{
    if (const auto* built_in = find_label_stock(name)) {
        return {*built_in, {}};
    }
    const std::string key = machine::stock_key(name);
    for (const auto& place : sources.places) {
        for (const auto& file : files_in(place)) {
            std::error_code error;
            if (!fs::exists(file, error)) {
                continue;
            }
            auto read = read_template_file(file);
            for (auto& stock : read.stocks) {
                if (machine::stock_key(stock.name) == key) {
                    return {std::move(stock), {}};
                }
            }
            for (const auto& [other, shape] : read.other_shapes) {
                if (machine::stock_key(other) == key) {
                    std::string problem = other;
                    problem.append(" is a ").append(shape).append(" label: only rectangular labels are drawn");
                    return {std::nullopt, std::move(problem)};
                }
            }
        }
    }
    std::string built_in;
    for (const auto& stock : label_stocks()) {
        built_in += (built_in.empty() ? "" : ", ") + stock.name;
    }
    return {std::nullopt, "unknown stock '" + std::string(name) + "': not one of " + built_in + ", nor a template in " +
                              shown_names(sources) + " (tagview --list-stocks)"};
}

std::string stock_line(const LabelStock& stock)
{
    std::string name = stock.name;
    name.resize(std::max<std::size_t>(name.size() + 2, 24), ' ');
    if (!stock.sheet) {
        return name + "continuous strip, one label every pitch (" + stock.source + ")";
    }
    const SheetGeometry& sheet = *stock.sheet;
    std::string page = machine::size_text(sheet.page_width, sheet.page_height);
    page.resize(std::max<std::size_t>(page.size() + 2, 18), ' ');
    std::string places = std::to_string(sheet.labels_per_sheet()) + " a sheet";
    places.resize(std::max<std::size_t>(places.size() + 2, 12), ' ');
    std::string label = machine::size_text(sheet.label_width, sheet.label_height);
    label.resize(std::max<std::size_t>(label.size() + 2, 20), ' ');
    return name + page + places + label + stock.source;
}

std::vector<LabelStock> every_stock(const StockSources& sources)
{
    std::vector<LabelStock> stocks(label_stocks().begin(), label_stocks().end());
    std::set<std::string> keys;
    for (const auto& stock : stocks) {
        keys.insert(machine::stock_key(stock.name));
    }
    for (const auto& place : sources.places) {
        for (const auto& file : files_in(place)) {
            std::error_code error;
            if (!fs::exists(file, error)) {
                continue;
            }
            for (auto& stock : read_template_file(file).stocks) {
                if (keys.insert(machine::stock_key(stock.name)).second) {
                    stocks.push_back(std::move(stock));
                }
            }
        }
    }
    return stocks;
}

}  // namespace viewer
