// The box catalogue's side of a label run: what the run found of its disk
// made into one record and handed to the run's recorder (none without a
// catalogue) when the run is done with the disk.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "box/disk_record.hpp"
#include "console/run_error.hpp"
#include "record/run_state.hpp"

namespace flow {

// The operation named by the run-time error of a record that could not be kept.
inline constexpr std::string_view box_operation = "catalogue";

// The tree reader of a run with a recorder (record/run_state.hpp): the
// whole tree of an image or folder, and of a device when the run is given
// --whole-device, with each file's SHA-256; a device otherwise gives its
// root alone. A tree that cannot be read leaves a note, never an error.
// With `lister` (the program's wiring gives it through its own tree reader)
// the members of each archive of the tree are listed too; the disk's
// description is read from the root, and with `reader` from an archive in
// the root too.
void read_tree_for_record(const record::RunState& run, machine::Drive& drive, record::DiskFindings& findings,
                          const box::MemberLister& lister = {}, const box::MemberReader& reader = {});

// A label run begins: what the last one found is forgotten.
void begin_disk_findings(record::RunState& run);

// The disk was labelled with these bytes (one copy), or skipped. A record
// that cannot be kept raises the run-time error of its host error, with the
// store's words for the error screen's detail line.
void record_labelled_disk(record::RunState& run, std::string_view printer_kind, std::vector<std::uint8_t> label);
void record_skipped_disk(record::RunState& run);

// An error broke the run off. A run that found no disk in the drive (not
// ready: none there, its door open, no more disks in a box) or broke off
// before the drive records nothing; a disk that is there but cannot be read
// is recorded with its error and its source. This record failing adds
// nothing to the error the operator is about to see.
void record_broken_off_disk(record::RunState& run, const console::RunError& error);

}  // namespace flow
