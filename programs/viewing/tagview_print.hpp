// tagview --print: a printer stream sent to a CUPS queue. A raw queue gets
// the stream as it is, as one job; any other queue the labels drawn on label
// sheets from place --start of the first, one job a sheet, with a line on
// the output for each ("sheet 1 of letter-35: places 4-9 to queue Laser").
#pragma once

#include <ostream>

#include "programs/viewing/tagview_command_line.hpp"
#include "viewer/drawing/stream_input.hpp"

namespace viewer {

// 0, or after a line on `err` tagview_failed (tagview_bad_use for a --start
// beyond the sheets the queue chose).
int print_stream(StreamSource& source, const TagviewCommand& command, std::ostream& out, std::ostream& err);

}  // namespace viewer
