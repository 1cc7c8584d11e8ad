// Label stocks from gLabels' template files: the system's template folder
// (Debian's glabels-data), the user's own (gLabels' user template folder
// under $XDG_CONFIG_HOME) and a file or folder named with --stock-file,
// read with libxml2. A stock is named by brand and part ("Avery 5196",
// "avery-5196"; machine::stock_key matches names), and a template that is
// another's equivalent (`equiv`) takes that one's sheet. Rectangular labels
// are offered, with or without rounded corners, on sheets and on rolls (a
// page a section of the roll, die-cut or a tape cut to length); round,
// elliptical and CD labels are not.
//
// Only a regular file of at most longest_template_file bytes is read (a
// FIFO or a device that took a template's name is never waited on), and
// a template is taken only when every length it gives is finite and
// within machine::longest_stock_length (10 m), its sizes are above zero
// and its sheet holds at most machine::most_labels_a_sheet; any other is skipped, with its file, its
// line and why.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer/stream/label_stock.hpp"

namespace viewer {

// Where templates are looked for, in order: the first template of a name
// is the one taken.
struct StockSources {
    std::vector<std::filesystem::path> places;  // template files, or folders of *.xml files
};

inline constexpr std::string_view system_template_folder = "/usr/share/libglabels-3.0/templates";
inline constexpr std::string_view paper_sizes_name = "paper-sizes.xml";  // gLabels' paper sizes, beside the templates

// A template file of gLabels is a few KB, the largest of glabels-data
// under 100 KB.
inline constexpr std::size_t longest_template_file = std::size_t{4} << 20;

// --stock-file's file or folder (if any), the user's template folder, the
// system's.
[[nodiscard]] StockSources default_stock_sources(const std::optional<std::filesystem::path>& stock_file);

struct StockLookup {
    std::optional<LabelStock> stock;
    std::string problem;  // when there is no stock: why
};

// A built-in stock, else a template of that name.
[[nodiscard]] StockLookup find_stock(std::string_view name, const StockSources& sources);

// Every stock: the built-in ones, then each rectangular template in the
// order of the sources, once a name; and a line for each template or file
// skipped.
struct StockList {
    std::vector<LabelStock> stocks;
    std::vector<std::string> skipped;
};
[[nodiscard]] StockList every_stock(const StockSources& sources);

struct SkippedTemplate {
    std::string name;  // the template's brand and part; empty for a whole file
    std::string line;  // "FILE:LINE: Hand Made skipped: width="inf" is not a length within 10 m"
};

// The stocks of one template file; the problem for a file that is not one.
struct TemplateFile {
    std::vector<LabelStock> stocks;
    std::vector<std::pair<std::string, std::string>> other_shapes;  // name and shape of those not offered
    std::vector<SkippedTemplate> skipped;  // templates that are not sound, or the file (or its paper sizes) unread
    std::optional<std::string> problem;
};
[[nodiscard]] TemplateFile read_template_file(const std::filesystem::path& file);
// The same of a file's text, with the text of the paper sizes beside it
// (paper-sizes.xml), if any.
[[nodiscard]] TemplateFile read_template_text(std::string_view templates, std::optional<std::string_view> paper_sizes,
                                              const std::filesystem::path& file);

// One line of --list-stocks: name, page size, labels a sheet, label size,
// the template's description (what is printed on the box), where it came
// from.
[[nodiscard]] std::string stock_line(const LabelStock& stock);

}  // namespace viewer
