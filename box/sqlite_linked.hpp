// SQLite as linked into the program (tagbox, the tests): the table filled
// with the library's own functions. Declared here, defined in the library
// tagscr_box_linked, which links libsqlite3.
#pragma once

#include "box/sqlite_api.hpp"

namespace box {

[[nodiscard]] const SqliteApi& linked_sqlite();

}  // namespace box
