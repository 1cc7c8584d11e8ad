// The functions of SQLite that the catalogue uses, as one table. tagbox
// links the library and fills the table from it (sqlite_linked.hpp); the
// label programs load libsqlite3.so.0 when a run is given a catalogue
// (sqlite_loaded.hpp), so that a run without one starts as lean as before.
#pragma once

#include <sqlite3.h>

#include "host/system/loaded_library.hpp"

namespace box {

#define TAGSCR_SQLITE_FUNCTIONS(X)                        \
    X(open_v2, sqlite3_open_v2)                           \
    X(close_v2, sqlite3_close_v2)                         \
    X(errmsg, sqlite3_errmsg)                             \
    X(errstr, sqlite3_errstr)                             \
    X(extended_errcode, sqlite3_extended_errcode)         \
    X(system_errno, sqlite3_system_errno)                 \
    X(busy_timeout, sqlite3_busy_timeout)                 \
    X(db_readonly, sqlite3_db_readonly)                   \
    X(exec, sqlite3_exec)                                 \
    X(prepare_v2, sqlite3_prepare_v2)                     \
    X(finalize, sqlite3_finalize)                         \
    X(step, sqlite3_step)                                 \
    X(reset, sqlite3_reset)                               \
    X(clear_bindings, sqlite3_clear_bindings)             \
    X(bind_int64, sqlite3_bind_int64)                     \
    X(bind_text, sqlite3_bind_text)                       \
    X(bind_blob, sqlite3_bind_blob)                       \
    X(bind_null, sqlite3_bind_null)                       \
    X(bind_parameter_index, sqlite3_bind_parameter_index) \
    X(column_type, sqlite3_column_type)                   \
    X(column_int64, sqlite3_column_int64)                 \
    X(column_text, sqlite3_column_text)                   \
    X(column_blob, sqlite3_column_blob)                   \
    X(column_bytes, sqlite3_column_bytes)                 \
    X(last_insert_rowid, sqlite3_last_insert_rowid)
TAGSCR_FUNCTION_TABLE(SqliteApi, TAGSCR_SQLITE_FUNCTIONS)

}  // namespace box
