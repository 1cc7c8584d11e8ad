// LibDsk, the library that reads the disk images of the imaging tools
// (ImageDisk, TeleDisk, CopyQM, CFI, ApriDisk, CPCEMU and more). It is loaded
// from libdsk.so.4 the first time an image needs it, never at start; the
// program loads it so that it can say when it is missing, and its functions
// run only in the child process that reads an archived image
// (archive_child.hpp).
#pragma once

#include <cstddef>  // libdsk.h uses size_t without including it

#include <libdsk.h>

#include "host/system/loaded_library.hpp"

namespace host {

#define TAGSCR_LIBDSK_FUNCTIONS(X) \
    X(open, dsk_open)              \
    X(close, dsk_close)            \
    X(getgeom, dsk_getgeom)        \
    X(pread, dsk_pread)            \
    X(drvname, dsk_drvname)        \
    X(strerror, dsk_strerror)      \
    X(reportfunc_set, dsk_reportfunc_set)
TAGSCR_FUNCTION_TABLE(LibDsk, TAGSCR_LIBDSK_FUNCTIONS)

inline constexpr const char* libdsk_file = "libdsk.so.4";

// The library, loaded at the first call; nullptr when it cannot be loaded.
[[nodiscard]] const LibDsk* libdsk();

}  // namespace host
