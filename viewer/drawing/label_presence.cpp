/*
 * Answers questions about a stream by feeding its blocks to a guess of the command set, to an
 * interpreter, or to both, and stops once the answer is settled. An empty block ends the reading.
 * Each function rewinds the source before it reads; first_label_size rewinds again after
 * command_set_of, which leaves the source wherever its answer came, so that the interpreter gets
 * the stream from its first byte.
 */
#include "viewer/drawing/label_presence.hpp"

#include "viewer/stream/command_set_guess.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/stream_interpreter.hpp"
#include <optional>
#include <vector>

namespace viewer {

bool holds_labels(StreamSource& source)
{
    CommandSetGuess guess;
    StreamInterpreter interpreter(CommandSet::epson);  // text is text in either set
    bool told = false;
    bool printed = false;
    source.rewind();
    for (auto block = source.next(); !block.empty() && !(told && printed); block = source.next()) {
        told = told || guess.feed(block).has_value();
        // Once some text has come out the interpreter is fed no more; the reading then goes on for
        // the guess alone.
        if (!printed) {
            interpreter.feed(block);
            printed = !interpreter.take_printed().empty();
        }
    }
    // Without a told command set the answer is false already, so the held text matters only when
    // told is set.
    if (told && !printed) {
        interpreter.finish();  // a title line still in the printer's buffer
        printed = !interpreter.take_printed().empty();
    }
    source.rewind();
    return told && printed && !source.problem();
}

CommandSet command_set_of(StreamSource& source)
{
    CommandSetGuess guess;
    source.rewind();
    for (auto block = source.next(); !block.empty(); block = source.next()) {
        if (const auto told = guess.feed(block)) {
            return *told;
        }
    }
    return CommandSet::epson;
}

LabelSize first_label_size(StreamSource& source)
{
    StreamInterpreter interpreter(command_set_of(source));
    LabelSplitter splitter;
    int labels = 0;
    const auto tall = [&](const std::vector<TextRun>& runs) {
        for (const auto& run : runs) {
            // The first label brings the count to 1. A run that starts a second one brings it to 2
            // and settles the first as not tall, before the second label's height could be
            // measured by mistake.
            labels += splitter.starts_label(run) ? 1 : 0;
            if (labels > 1) {
                return std::optional<bool>(false);
            }
            if (run.paper - splitter.label_top() > longest_525_label) {
                return std::optional<bool>(true);
            }
        }
        return std::optional<bool>();
    };
    std::optional<bool> told;
    source.rewind();
    for (auto block = source.next(); !block.empty() && !told; block = source.next()) {
        interpreter.feed(block);
        told = tall(interpreter.take_printed());
    }
    // A stream that ended undecided may still have text held back. If that settles nothing either,
    // the label counts as a 5.25-inch one.
    if (!told) {
        interpreter.finish();
        told = tall(interpreter.take_printed());
    }
    source.rewind();
    return told.value_or(false) ? LabelSize::three_and_a_half : LabelSize::five_and_a_quarter;
}

}  // namespace viewer
