#include "viewer/drawing/label_presence.hpp"

#include "viewer/stream/command_set_guess.hpp"
#include "viewer/stream/stream_interpreter.hpp"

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
        if (!printed) {
            interpreter.feed(block);
            printed = !interpreter.take_printed().empty();
        }
    }
    if (told && !printed) {
        interpreter.finish();  // a title line still in the printer's buffer
        printed = !interpreter.take_printed().empty();
    }
    source.rewind();
    return told && printed && !source.problem();
}

}  // namespace viewer
