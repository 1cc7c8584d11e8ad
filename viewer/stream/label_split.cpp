/*
 * Cuts runs into labels in one pass, asking LabelSplitter whether each run opens a new one, and
 * judges the label size by how far labels reach down. Runs must come in print order, as each is
 * compared with the current label alone.
 */
#include "viewer/stream/label_split.hpp"

#include <algorithm>

namespace viewer {

// The paper only moves forward, so a label's first run is its top and its
// last run its bottom.
bool LabelSplitter::starts_label(const TextRun& run)
{
    // The first body line must lie above the run, so emphasised words on that same line do not
    // open a label.
    const bool starts = !any_label_ || run.end_marks != end_marks_ ||
                        (run.style.emphasised && first_body_line_ && *first_body_line_ < run.paper);
    if (starts) {
        any_label_ = true;
        end_marks_ = run.end_marks;
        top_ = run.paper;
        first_body_line_.reset();
    }
    if (!run.style.emphasised && !first_body_line_) {
        first_body_line_ = run.paper;
    }
    return starts;
}

std::vector<PrintedLabel> split_labels(std::vector<TextRun> runs)
{
    LabelSplitter splitter;
    std::vector<PrintedLabel> labels;
    for (auto& run : runs) {
        if (splitter.starts_label(run)) {
            labels.push_back(PrintedLabel{run.paper, run.paper, {}});
        }
        labels.back().bottom = run.paper;
        labels.back().runs.push_back(std::move(run));
    }
    return labels;
}

LabelSize label_size_of(std::span<const PrintedLabel> labels)
{
    const bool tall = std::any_of(labels.begin(), labels.end(), [](const PrintedLabel& label) {
        // One label longer than 1.25 inches settles it; no labels at all count as 5.25-inch.
        return label.bottom - label.top > longest_525_label;
    });
    return tall ? LabelSize::three_and_a_half : LabelSize::five_and_a_quarter;
}

}  // namespace viewer
