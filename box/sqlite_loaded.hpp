// SQLite loaded from libsqlite3.so.0 at the first call, for the label
// programs, which do not link it.
#pragma once

#include <string>

#include "box/sqlite_api.hpp"

namespace box {

inline constexpr const char* sqlite_file = "libsqlite3.so.0";

struct LoadedSqlite {
    const SqliteApi* api = nullptr;  // nullptr when it cannot be loaded
    std::string problem;             // then: the loader's words
};

[[nodiscard]] const LoadedSqlite& loaded_sqlite();

}  // namespace box
