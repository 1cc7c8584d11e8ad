// A printer stream laid out on pages as its bytes come: decoded, split into
// labels and placed on the stock, each page handed on once it is complete.
// Only the page being filled is held, so memory does not grow with the
// stream.
//
// Two things can only be told from the whole stream: the command set, when
// it is to be guessed, and on the continuous strip the label size (a strip
// of 3.5-inch labels once any label is taller than a 5.25-inch one). The
// layout starts with a choice for each and watches the stream; when the
// stream contradicts a choice, what was laid out is void and the stream is
// laid out again from its start with the better choice. Each choice can
// change only once, and with the streams of the label programs it never
// does after the first label.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "viewer/stream/command_set.hpp"
#include "viewer/stream/command_set_guess.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/label_stock.hpp"
#include "viewer/stream/page_layout.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace viewer {

struct RenderSettings {
    std::optional<CommandSet> command_set = CommandSet::epson;  // none: told from the stream
    const LabelStock* stock = nullptr;                          // none: the continuous strip
    int start = 1;                                              // the place on the first sheet for the first label
    std::vector<Overrun>* overruns = nullptr;                   // on a sheet: where print past a label's edges is told
};

struct LayoutChoices {
    CommandSet command_set = CommandSet::epson;
    bool command_set_settled = true;  // false: still to be told from the stream
    LabelSize strip_size = LabelSize::five_and_a_quarter;

    // The choices before any byte is seen.
    [[nodiscard]] static LayoutChoices first(const RenderSettings& settings);
};

class StreamLayout {
public:
    StreamLayout(const RenderSettings& settings, const LayoutChoices& choices);

    // The pages that these bytes complete go to `done`.
    void feed(std::span<const std::uint8_t> bytes, PageSink& done);
    // The stream has ended: a line still in the printer's buffer is
    // printed, and the rest of the pages go to `done`.
    void finish(PageSink& done);

    // A choice turned out wrong: nothing more is laid out, and the stream is
    // to be laid out again from its start with `choices()`.
    [[nodiscard]] bool contradicted() const { return contradicted_; }
    [[nodiscard]] const LayoutChoices& choices() const { return choices_; }

private:
    void place(std::vector<TextRun> runs, PageSink& done);
    [[nodiscard]] bool too_tall_for_the_strip(const TextRun& run) const;

    LayoutChoices choices_;
    bool contradicted_ = false;
    CommandSetGuess guess_;
    StreamInterpreter interpreter_;
    LabelSplitter splitter_;
    std::variant<SheetLayout, StripLayout> layout_;
};

}  // namespace viewer
