#include "box/pq_loaded.hpp"

namespace box {

const LoadedPq& loaded_pq()
{
    static const host::LibraryFunctions<PqApi> functions(libpq_file);
    static const LoadedPq loaded{
        functions.get(), functions.get() != nullptr ? std::string() : functions.problem() + " (Debian package libpq5)"};
    return loaded;
}

}  // namespace box
