// The 5.25-inch label: five names to a line on eleven name lines, with the
// date, the bytes free and the owner below; a disk of more than 55 entries
// gets a second label for entries 56 onward.
#pragma once

#include "flow/run_state.hpp"
#include "labels/printer_variant.hpp"

namespace labels {

void print_label_525(flow::RunState& run, PrinterVariant variant);

}  // namespace labels
