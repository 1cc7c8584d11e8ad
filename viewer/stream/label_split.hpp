// The labels of a stream. A label starts with its title line: the first
// text at the start of the stream or after a reset or line cancel (every
// label ends with one or the other), or a line in emphasised print below
// lines that were not, where a label broken off by a printer fault ran
// straight into the next one's title.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "machine/sheet_stocks.hpp"
#include "viewer/stream/paper_units.hpp"
#include "viewer/stream/text_run.hpp"

namespace viewer {

struct PrintedLabel {
    std::int64_t top = 0;     // paper position of the title line
    std::int64_t bottom = 0;  // paper position of the lowest line
    std::vector<TextRun> runs;
};

// Tells, run by run in print order, where each label starts. It keeps only
// what it knows of the current label, so a stream of any length passes
// through it in the same few bytes.
class LabelSplitter {
public:
    // True when `run` is the first of a new label (the first run always is).
    bool starts_label(const TextRun& run);
    // The paper position of the current label's title line.
    [[nodiscard]] std::int64_t label_top() const { return top_; }

private:
    bool any_label_ = false;
    std::uint32_t end_marks_ = 0;  // of the current label's title
    std::int64_t top_ = 0;
    std::optional<std::int64_t> first_body_line_;  // of the current label
};

[[nodiscard]] std::vector<PrintedLabel> split_labels(std::vector<TextRun> runs);

using LabelSize = machine::LabelSize;

// The 5.25-inch label prints 15 lines on 1.5 inches of paper, the 3.5-inch
// label 34 on 3 inches; text reaching further down than this from its title
// belongs to a 3.5-inch label.
inline constexpr std::int64_t longest_525_label = paper_steps_per_inch * 5 / 4;

[[nodiscard]] LabelSize label_size_of(std::span<const PrintedLabel> labels);

}  // namespace viewer
