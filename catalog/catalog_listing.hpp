// The catalogue on the screen: the first listing with its summary line, the
// sort of the label texts by name or by extension, and the sorted listing.
#pragma once

#include <string>
#include <string_view>

#include "record/run_state.hpp"

namespace catalog {

void show_catalog(record::RunState& run);
void sort_catalog(record::RunState& run);
void show_sorted_catalog(record::RunState& run);

// Whether the sort order asks for a sort: N or X in either case, not D.
[[nodiscard]] bool sorts_by_name_or_extension(std::string_view sort_order);

// The text a label text is compared by: itself for order N, the extension
// field then the name field for order X. The label texts hold the names'
// own bytes; only the listings and the label show control bytes as "?".
[[nodiscard]] std::string sort_key(const std::string& label_text, bool by_extension);

}  // namespace catalog
