#include "box/sqlite_linked.hpp"

#include <sqlite3.h>

namespace box {
namespace {

// SQLite counts the memory it holds under one lock of the whole process,
// taken at every allocation: the threads of tagbox serve, each reading with
// a connection of its own, then wait on each other. Nothing reads the
// counts, so they are turned off, before SQLite starts (the program's start).
[[maybe_unused]] const int memory_statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

}  // namespace

const SqliteApi& linked_sqlite()
{
    static const SqliteApi api = TAGSCR_LINKED_FUNCTIONS(SqliteApi, TAGSCR_SQLITE_FUNCTIONS);
    return api;
}

}  // namespace box
