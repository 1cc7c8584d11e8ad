// A stock that is not built in is a label template, which the drawing
// helper reads (the label programs link no XML parser): before the first
// screen the program asks it whether the stock is there and holds the
// program's label,
//
//   tagscr-draw --check-stock NAME --fits 525|35 [--stock-file PATH] [--stock-force]
//
// which answers "places N" and ends with status 0, or tells why not on one
// line and ends with status 1.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/printer/drawing_helper.hpp"
#include "host/printer/picture_printer_port.hpp"
#include "host/printer/printer_options.hpp"
#include "machine/sheet_stocks.hpp"

namespace host {

struct StockQuestion {
    std::string name;
    std::optional<std::string> stock_file;
    machine::LabelSize size = machine::LabelSize::five_and_a_quarter;
    bool force = false;  // --stock-force: a stock that does not fit is taken
};

struct StockAnswer {
    std::optional<int> places;  // labels a sheet; none: the stock is refused
    std::string problem;
    std::optional<std::string> warning;  // a stock taken that holds the label's longest closing line only in part
};

using StockQuery = std::function<StockAnswer(const StockQuestion&)>;

// The helper's words for the question.
[[nodiscard]] std::vector<std::string> stock_question_words(const StockQuestion& question);
// The helper's answer for a sheet of `places` labels that is taken: "places N",
// and on a second line "warning TEXT" when there is one
// (machine::owner_name_warning).
[[nodiscard]] std::string stock_taken_answer(int places, const std::optional<std::string>& warning = std::nullopt);
// Its answer, from what it wrote and how it ended.
[[nodiscard]] StockAnswer stock_answer_of(std::string_view output, bool succeeded);

inline constexpr auto stock_query_time_out = std::chrono::seconds(10);

// Asks the drawing helper found by `find_helper`.
[[nodiscard]] StockAnswer ask_helper_about_stock(const StockQuestion& question,
                                                 const HelperLookup& find_helper = find_drawing_helper);

// Whether the stock that `options` name holds a label of `size`: a built-in
// one is checked here, a template by asking (its places then go into
// `options`, and the options are checked against `target` again with them,
// for --start). A stock too small is refused unless the options force it;
// one that holds the label but not its longest closing line leaves its
// warning in `options`.
// The problem, or nothing; none either when no stock is named.
[[nodiscard]] std::optional<std::string> stock_problem(std::string_view target, PrinterOptions& options,
                                                       machine::LabelSize size, const StockQuery& ask);

}  // namespace host
