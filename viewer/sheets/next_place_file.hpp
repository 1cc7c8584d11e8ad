// LABELS.NXT read and written through the start folder's file store, which
// writes a new file beside the old one and renames it into place, as it
// does DSET. A run changes its own line and leaves the others as they are;
// while it does, the folder's lock keeps the other runs in the folder from
// changing theirs, so that no run's line is lost.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/system/unique_fd.hpp"
#include "machine/device_fault.hpp"
#include "machine/file_store.hpp"
#include "viewer/stream/sheet_places.hpp"

namespace viewer {

struct NextPlaceRead {
    std::optional<std::vector<PlaceLine>> lines;  // none: there is no file yet
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string detail;  // "LABELS.NXT: Permission denied"
};

// A file that cannot be read, or that holds a line that is not a mark, is
// a fault: the run does not guess where the sheet stands.
[[nodiscard]] NextPlaceRead read_next_places(machine::FileStore& files);

struct NextPlaceWritten {
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string detail;
};

// Holds the folder's lock on LABELS.NXT until the descriptor is closed;
// nothing when another run would not let go of it. The in-memory store
// needs none: an empty function.
using NextPlaceLock = std::function<std::optional<host::UniqueFd>()>;

// Sets the destination's line to `mark`. A file that may not be written is
// access refused, a read-only file system write-protected, a full disk
// full; any other failure a general failure. The old file stays whole
// unless the detail says otherwise. A file that does not read as marks is
// replaced by the one line.
[[nodiscard]] NextPlaceWritten write_next_place(machine::FileStore& files, std::string_view destination,
                                                const SheetMark& mark, const NextPlaceLock& lock = {});

// Sets the destination's kept offset (--keep-offset), or takes it away
// (nothing), as write_next_place writes its mark.
[[nodiscard]] NextPlaceWritten write_kept_offset(machine::FileStore& files, std::string_view destination,
                                                 const std::optional<std::string>& offset,
                                                 const NextPlaceLock& lock = {});

}  // namespace viewer
