/*
 * The first call builds the library's table; later calls share it.
 */
#include "box/sqlite_loaded.hpp"

namespace box {

const LoadedSqlite& loaded_sqlite()
{
    static const LoadedSqlite loaded(sqlite_file);
    return loaded;
}

}  // namespace box
