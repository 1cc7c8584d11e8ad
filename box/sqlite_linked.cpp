#include "box/sqlite_linked.hpp"

namespace box {

const SqliteApi& linked_sqlite()
{
    static const SqliteApi api{
        ::sqlite3_open_v2,      ::sqlite3_close_v2,         ::sqlite3_errmsg,
        ::sqlite3_errstr,       ::sqlite3_extended_errcode, ::sqlite3_system_errno,
        ::sqlite3_busy_timeout, ::sqlite3_db_readonly,      ::sqlite3_exec,
        ::sqlite3_prepare_v2,   ::sqlite3_finalize,         ::sqlite3_step,
        ::sqlite3_reset,        ::sqlite3_clear_bindings,   ::sqlite3_bind_int64,
        ::sqlite3_bind_text,    ::sqlite3_bind_blob,        ::sqlite3_bind_null,
        ::sqlite3_column_type,  ::sqlite3_column_int64,     ::sqlite3_column_text,
        ::sqlite3_column_blob,  ::sqlite3_column_bytes,     ::sqlite3_last_insert_rowid,
    };
    return api;
}

}  // namespace box
