// A find record of the DOS directory search as a catalogue entry: the name
// and extension apart, without blanks, and the raw fields.
#pragma once

#include "box/disk_record.hpp"
#include "machine/drive.hpp"

namespace box {

[[nodiscard]] DiskEntry entry_of_find_record(const machine::FindRecord& record);

}  // namespace box
