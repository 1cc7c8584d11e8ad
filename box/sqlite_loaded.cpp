#include "box/sqlite_loaded.hpp"

#include <dlfcn.h>

#include "host/system/loaded_library.hpp"

namespace box {
namespace {

bool find_all(const machine::LoadedLibrary& library, SqliteApi& api)
{
    return library.find("sqlite3_open_v2", api.open_v2) && library.find("sqlite3_close_v2", api.close_v2) &&
           library.find("sqlite3_errmsg", api.errmsg) && library.find("sqlite3_errstr", api.errstr) &&
           library.find("sqlite3_extended_errcode", api.extended_errcode) &&
           library.find("sqlite3_system_errno", api.system_errno) &&
           library.find("sqlite3_busy_timeout", api.busy_timeout) &&
           library.find("sqlite3_db_readonly", api.db_readonly) && library.find("sqlite3_exec", api.exec) &&
           library.find("sqlite3_prepare_v2", api.prepare_v2) && library.find("sqlite3_finalize", api.finalize) &&
           library.find("sqlite3_step", api.step) && library.find("sqlite3_reset", api.reset) &&
           library.find("sqlite3_clear_bindings", api.clear_bindings) &&
           library.find("sqlite3_bind_int64", api.bind_int64) && library.find("sqlite3_bind_text", api.bind_text) &&
           library.find("sqlite3_bind_blob", api.bind_blob) && library.find("sqlite3_bind_null", api.bind_null) &&
           library.find("sqlite3_column_type", api.column_type) &&
           library.find("sqlite3_column_int64", api.column_int64) &&
           library.find("sqlite3_column_text", api.column_text) &&
           library.find("sqlite3_column_blob", api.column_blob) &&
           library.find("sqlite3_column_bytes", api.column_bytes) &&
           library.find("sqlite3_last_insert_rowid", api.last_insert_rowid);
}

LoadedSqlite load(const machine::LoadedLibrary& library)
{
    static SqliteApi api{};
    if (!library.loaded()) {
        const char* said = ::dlerror();
        return {nullptr, said != nullptr ? said : std::string(sqlite_file) + ": cannot be loaded"};
    }
    if (!find_all(library, api)) {
        return {nullptr, std::string(sqlite_file) + ": a function of SQLite is missing"};
    }
    return {&api, {}};
}

}  // namespace

const LoadedSqlite& loaded_sqlite()
{
    static const machine::LoadedLibrary library(sqlite_file);
    static const LoadedSqlite loaded = load(library);
    return loaded;
}

}  // namespace box
