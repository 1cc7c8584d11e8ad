// The free space and the root directory of the label drive, read through the
// DOS disk services into the catalogue.
#pragma once

#include <string_view>

#include "catalog/catalog_entry.hpp"
#include "record/run_state.hpp"

namespace catalog {

// Free space of the drive named by the first letter of `drive_text` ("A:"):
// sectors per cluster x free clusters x bytes per sector.
[[nodiscard]] double query_free_space(record::RunState& run, std::string_view drive_text);

// Reads every entry that the search for `pattern` returns, in the order
// returned, into positions 1, 2, ... of the catalogue. Returns one more than
// the number of entries stored, or 0 when the search found none. Reading
// stops at the catalogue's 128 positions.
[[nodiscard]] int read_directory(record::RunState& run, std::string_view drive_letter, std::string_view pattern);

// The operator is done with the disk in the drive: it was labelled, or
// skipped with XX. A drive that stands for a disk changer puts its next disk
// in; a label run that an error broke off calls neither.
void disk_labelled(record::RunState& run, std::string_view drive_letter);
void disk_skipped(record::RunState& run, std::string_view drive_letter);

// The error `error_number` broke off the reading of the disk, and its error
// screen has been seen. An error of the disk itself (57, 72: it cannot be
// read as a disk) ends its label run as unreadable, so a disk changer puts
// the next disk in; any other (a drive not ready, 71) leaves the disk in.
void disk_read_failed(record::RunState& run, std::string_view drive_letter, int error_number);

}  // namespace catalog
