// What the run tells the drive bay when it is done with the disk in the
// label drive, so that a drive that stands for a disk changer puts its next
// disk in.
#pragma once

#include <string_view>

#include "record/run_state.hpp"

namespace flow {

// The operator is done with the disk: it was labelled, or skipped with XX.
// A label run that an error broke off calls neither.
void disk_labelled(record::RunState& run, std::string_view drive_letter);
void disk_skipped(record::RunState& run, std::string_view drive_letter);

// The error `error_number` broke off the reading of the disk, and its error
// screen has been seen. An error of the disk itself (57, 72: it cannot be
// read as a disk) ends its label run as unreadable, so a disk changer puts
// the next disk in; any other (a drive not ready, 71) leaves the disk in.
void disk_read_failed(record::RunState& run, std::string_view drive_letter, int error_number);

}  // namespace flow
