// SQLite loaded from libsqlite3.so.0 at the first call, for the label
// programs, which do not link it: its functions, or nullptr from get() with
// the loader's words in problem().
#pragma once

#include "box/sqlite_api.hpp"

namespace box {

inline constexpr const char* sqlite_file = "libsqlite3.so.0";

using LoadedSqlite = host::LibraryFunctions<SqliteApi>;

[[nodiscard]] const LoadedSqlite& loaded_sqlite();

}  // namespace box
