/*
 * Binds the LibDsk functions by name, all of them or none, so a caller that gets a pointer may
 * call through every member without checking it.
 */
#include "host/drives/libdsk_library.hpp"

#include <optional>

#include "host/system/loaded_library.hpp"

namespace machine {
namespace {

std::optional<LibDsk> load(const LoadedLibrary& library)
{
    LibDsk functions{};
    if (library.loaded() && library.find("dsk_open", functions.open) && library.find("dsk_close", functions.close) &&
        library.find("dsk_getgeom", functions.getgeom) && library.find("dsk_pread", functions.pread) &&
        library.find("dsk_drvname", functions.drvname) && library.find("dsk_strerror", functions.strerror) &&
        library.find("dsk_reportfunc_set", functions.reportfunc_set)) {
        return functions;
    }
    return std::nullopt;
}

}  // namespace

const LibDsk* libdsk()
{
    // Both statics are set up once, at the first call; a failed load is kept too and not tried
    // again.
    static const LoadedLibrary library(libdsk_file);
    static const std::optional<LibDsk> functions = load(library);
    return functions ? &*functions : nullptr;
}

}  // namespace machine
