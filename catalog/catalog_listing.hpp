// The catalogue on the screen: the first listing with its summary line, the
// sort of the label texts by name or by extension, and the sorted listing.
#pragma once

#include <string>

#include "flow/run_state.hpp"

namespace catalog {

void show_catalog(flow::RunState& run);
void sort_catalog(flow::RunState& run);
void show_sorted_catalog(flow::RunState& run);

// The text a label text is compared by: itself for order N, the extension
// field then the name field for order X.
[[nodiscard]] std::string sort_key(const std::string& label_text, bool by_extension);

}  // namespace catalog
