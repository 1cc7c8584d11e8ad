#include "box/sqlite_linked.hpp"

namespace box {

const SqliteApi& linked_sqlite()
{
    static const SqliteApi api = TAGSCR_LINKED_FUNCTIONS(SqliteApi, TAGSCR_SQLITE_FUNCTIONS);
    return api;
}

}  // namespace box
