// LibDsk, the library that reads the disk images of the imaging tools
// (ImageDisk, TeleDisk, CopyQM, CFI, ApriDisk, CPCEMU and more). It is loaded
// from libdsk.so.4 the first time an image needs it, never at start; the
// program loads it so that it can say when it is missing, and its functions
// run only in the child process that reads an archived image
// (archive_child.hpp).
#pragma once

#include <cstddef>  // libdsk.h uses size_t without including it

#include <libdsk.h>

namespace machine {

struct LibDsk {
    decltype(&::dsk_open) open;
    decltype(&::dsk_close) close;
    decltype(&::dsk_getgeom) getgeom;
    decltype(&::dsk_pread) pread;
    decltype(&::dsk_drvname) drvname;
    decltype(&::dsk_strerror) strerror;
    decltype(&::dsk_reportfunc_set) reportfunc_set;
};

inline constexpr const char* libdsk_file = "libdsk.so.4";

// The library, loaded at the first call; nullptr when it cannot be loaded.
[[nodiscard]] const LibDsk* libdsk();

}  // namespace machine
