#include "box/sqlite_loaded.hpp"

namespace box {

const LoadedSqlite& loaded_sqlite()
{
    static const host::LibraryFunctions<SqliteApi> functions(sqlite_file);
    static const LoadedSqlite loaded{functions.get(), functions.problem()};
    return loaded;
}

}  // namespace box
