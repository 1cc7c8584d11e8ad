// The free space and the root directory of the label drive, read through the
// DOS disk services into the catalogue.
#pragma once

#include <string_view>

#include "catalog/catalog_entry.hpp"
#include "record/run_state.hpp"

namespace catalog {

// The drive that the first letter of `drive_text` names, as DOS numbers
// them: A is 1, B is 2; 0 (the current drive) for no text.
[[nodiscard]] int drive_number_of(std::string_view drive_text);

// Free space of the drive named by the first letter of `drive_text` ("A:"):
// sectors per cluster x free clusters x bytes per sector.
[[nodiscard]] double query_free_space(record::RunState& run, std::string_view drive_text);

// Reads every entry that the search for `pattern` returns, in the order
// returned, into positions 1, 2, ... of the catalogue. Returns one more than
// the number of entries stored, or 0 when the search found none. Reading
// stops at the catalogue's 128 positions.
[[nodiscard]] int read_directory(record::RunState& run, std::string_view drive_letter, std::string_view pattern);

}  // namespace catalog
