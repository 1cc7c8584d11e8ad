#include "host/printer/cups_library.hpp"

namespace machine {

const LoadedCups& load_cups()
{
    static const LoadedCups loaded("libcups.so.2");
    return loaded;
}

}  // namespace machine
