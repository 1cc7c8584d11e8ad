/*
 * A function-local static loads the library on the first call.
 */
#include "host/printer/cups_library.hpp"

namespace host {

const LoadedCups& load_cups()
{
    static const LoadedCups loaded("libcups.so.2");
    return loaded;
}

}  // namespace host
