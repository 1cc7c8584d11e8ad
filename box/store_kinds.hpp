// The kinds of catalogue a --catalog names, one table read by its first
// words: a PostgreSQL connection (a postgresql:// or postgres:// URI, or
// libpq's key=value words: "host=desk1 dbname=box") is a server; anything
// else is the path of an SQLite file.
#pragma once

#include <string>
#include <string_view>

namespace box {

enum class StoreKind { file, server };  // an SQLite file, a PostgreSQL server

[[nodiscard]] StoreKind store_kind(std::string_view where);

// The catalogue as messages show it: a password in a URI or in key=value
// words replaced by "***".
[[nodiscard]] std::string shown_where(std::string_view where);

// The catalogue as a command the user is told to type names it: a password
// in a URI or in key=value words left out (libpq then reads it from
// ~/.pgpass or PGPASSWORD), everything else as given.
[[nodiscard]] std::string where_without_password(std::string_view where);

}  // namespace box
