/*
 * Keeps one function table for the whole process, built once.
 */
#include "host/drives/libdsk_library.hpp"

namespace host {

const LibDsk* libdsk()
{
    static const LibraryFunctions<LibDsk> functions(libdsk_file);
    return functions.get();
}

}  // namespace host
