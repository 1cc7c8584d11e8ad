#include "viewer/label_split.hpp"

#include <algorithm>
#include <optional>

namespace viewer {
namespace {

// Walks the runs in print order; the paper only moves forward, so a label's
// first run is its top and its last run its bottom.
class LabelSplitter {
public:
    void add(TextRun run)
    {
        if (starts_label(run)) {
            labels_.push_back(PrintedLabel{run.paper, run.paper, {}});
            first_body_line_.reset();
        }
        if (!run.style.emphasised && !first_body_line_) {
            first_body_line_ = run.paper;
        }
        auto& label = labels_.back();
        label.bottom = run.paper;
        label.runs.push_back(std::move(run));
    }

    std::vector<PrintedLabel> take() { return std::move(labels_); }

private:
    [[nodiscard]] bool starts_label(const TextRun& run) const
    {
        if (labels_.empty() || run.end_marks != labels_.back().runs.front().end_marks) {
            return true;
        }
        return run.style.emphasised && first_body_line_ && *first_body_line_ < run.paper;
    }

    std::vector<PrintedLabel> labels_;
    std::optional<std::int64_t> first_body_line_;  // of the current label
};

}  // namespace

std::vector<PrintedLabel> split_labels(std::vector<TextRun> runs)
{
    LabelSplitter splitter;
    for (auto& run : runs) {
        splitter.add(std::move(run));
    }
    return splitter.take();
}

LabelSize label_size_of(std::span<const PrintedLabel> labels)
{
    const bool tall = std::any_of(labels.begin(), labels.end(), [](const PrintedLabel& label) {
        return label.bottom - label.top > longest_525_label;
    });
    return tall ? LabelSize::three_and_a_half : LabelSize::five_and_a_quarter;
}

}  // namespace viewer
