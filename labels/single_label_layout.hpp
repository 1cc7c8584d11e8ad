// The 3.5-inch label: up to 90 names, three to a line on thirty name lines,
// with the bytes free and the owner below; no date and never a second label.
#pragma once

#include "record/printer_variant.hpp"
#include "record/run_state.hpp"

namespace labels {

void print_label_35(record::RunState& run, record::PrinterVariant variant);

}  // namespace labels
