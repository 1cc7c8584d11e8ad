// LABELS.NXT read and written through the start folder's file store, which
// writes a new file beside the old one and renames it into place, as it
// does DSET.
#pragma once

#include <optional>
#include <string>

#include "machine/device_fault.hpp"
#include "machine/file_store.hpp"
#include "viewer/sheet_places.hpp"

namespace viewer {

struct NextPlaceRead {
    std::optional<SheetMark> mark;  // none: there is no file yet
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string detail;  // "LABELS.NXT: Permission denied"
};

// A file that cannot be read, or that holds no mark, is a fault: the run
// does not guess where the sheet stands.
[[nodiscard]] NextPlaceRead read_next_place(machine::FileStore& files);

struct NextPlaceWritten {
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string detail;
};

// A folder that may not be written is write-protected, a full disk full;
// any other failure a general failure. The old file stays whole unless the
// detail says otherwise.
[[nodiscard]] NextPlaceWritten write_next_place(machine::FileStore& files, const SheetMark& mark);

}  // namespace viewer
