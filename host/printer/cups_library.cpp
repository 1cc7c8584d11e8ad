#include "host/printer/cups_library.hpp"

namespace host {

const LoadedCups& load_cups()
{
    static const LibraryFunctions<CupsLibrary> functions("libcups.so.2");
    static const LoadedCups loaded{functions.get(), functions.problem()};
    return loaded;
}

}  // namespace host
