// Whether a stream holds labels at all. A label program's stream tells its
// command set (the list commands that command_set_guess.hpp looks for) and
// prints text; a file of any other kind (a disk image, random bytes, an
// empty file) is no printer stream of the labels and gets no drawing.
#pragma once

#include "viewer/drawing/stream_input.hpp"
#include "viewer/stream/command_set.hpp"
#include "viewer/stream/label_split.hpp"

namespace viewer {

// Reads the source from its start until both are seen, and leaves it at its
// start again; false too when the reading fails (see its problem).
[[nodiscard]] bool holds_labels(StreamSource& source);

// The command set the stream tells, Epson when it tells none; the source is
// read from its start and left where the telling ended.
[[nodiscard]] CommandSet command_set_of(StreamSource& source);

// The size of the stream's first label, read from the source's start until
// that label ends or is taller than a 5.25-inch one; the source is left at
// its start again.
[[nodiscard]] LabelSize first_label_size(StreamSource& source);

}  // namespace viewer
