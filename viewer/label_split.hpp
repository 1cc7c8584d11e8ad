// The labels of a stream. A label starts with its title line: the first
// text at the start of the stream or after a reset or line cancel (every
// label ends with one or the other), or a line in emphasised print below
// lines that were not, where a label broken off by a printer fault ran
// straight into the next one's title.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "viewer/paper_units.hpp"
#include "viewer/text_run.hpp"

namespace viewer {

struct PrintedLabel {
    std::int64_t top = 0;     // paper position of the title line
    std::int64_t bottom = 0;  // paper position of the lowest line
    std::vector<TextRun> runs;
};

[[nodiscard]] std::vector<PrintedLabel> split_labels(std::vector<TextRun> runs);

enum class LabelSize { five_and_a_quarter, three_and_a_half };

// The 5.25-inch label prints 15 lines on 1.5 inches of paper, the 3.5-inch
// label 34 on 3 inches; text reaching further down than this from its title
// belongs to a 3.5-inch label.
inline constexpr std::int64_t longest_525_label = paper_steps_per_inch * 5 / 4;

[[nodiscard]] LabelSize label_size_of(std::span<const PrintedLabel> labels);

}  // namespace viewer
