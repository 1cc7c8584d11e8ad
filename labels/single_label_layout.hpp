// The 3.5-inch label: up to 90 names, three to a line on thirty name lines,
// with the bytes free and the owner below; no date and never a second label.
#pragma once

#include "flow/run_state.hpp"
#include "labels/printer_variant.hpp"

namespace labels {

void print_label_35(flow::RunState& run, PrinterVariant variant);

}  // namespace labels
