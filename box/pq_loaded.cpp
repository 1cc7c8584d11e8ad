/*
 * Hands every caller the same libpq function table, built once.
 */
#include "box/pq_loaded.hpp"

namespace box {

const LoadedPq& loaded_pq()
{
    static const LoadedPq loaded(libpq_file, "libpq5");
    return loaded;
}

}  // namespace box
