/*
 * Turns each step into one console call, so a line step without bytes still sends its line end.
 */
#include "labels/printer_sequences.hpp"

namespace labels {

void send_sequence(console::Console& con, Sequence sequence)
{
    for (const SequenceStep& each : sequence) {
        if (each.kind == SequenceStep::Kind::line) {
            con.printer_line(each.bytes);
        } else {
            con.printer_text(each.bytes);
        }
    }
}

}  // namespace labels
