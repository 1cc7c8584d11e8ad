// Opening the catalogue a --catalog names, whichever kind it is: one row a
// kind (store_kinds.hpp), each with the function that opens its store.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "box/box_store.hpp"
#include "box/pq_connection.hpp"
#include "box/sqlite_api.hpp"
#include "box/sqlite_store.hpp"

namespace box {

struct StoreRequest {
    std::string where;  // a file's path or a server's connection
    SqliteStore::Creation creation = SqliteStore::Creation::refused;
    SqliteStore::Access access = SqliteStore::Access::read_write;  // a file only to be read opens read-only
    ServerTimes times;
    const SqliteApi* sqlite = nullptr;  // SQLite's functions, linked or loaded; nullptr when it cannot be loaded
    std::string sqlite_problem;         // then: why
};

// Why a catalogue cannot be opened; `away` for a server that could not be
// reached (its records can wait), with the words to show (no password).
struct OpeningFault {
    bool away = false;
    std::string message;
};

[[nodiscard]] std::variant<std::unique_ptr<BoxStore>, OpeningFault> open_store(const StoreRequest& request);

}  // namespace box
