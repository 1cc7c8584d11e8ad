// The 5.25-inch label: five names to a line on eleven name lines, with the
// date, the bytes free and the owner below; a disk of more than 55 entries
// gets a second label for entries 56 onward.
#pragma once

#include "record/printer_variant.hpp"
#include "record/run_state.hpp"

namespace labels {

void print_label_525(record::RunState& run, record::PrinterVariant variant);

}  // namespace labels
