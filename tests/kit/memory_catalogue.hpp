// A box catalogue that lives in memory only: an SQLite database with the
// catalogue's schema, for tests that need a store but no file. Each step is
// checked; nullptr, with the test failed saying why, when one fails.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "box/sqlite_schema.hpp"
#include "box/sqlite_store.hpp"

namespace test_kit {

inline std::unique_ptr<box::SqliteStore> memory_catalogue(const box::SqliteApi& api)
{
    auto opened = box::SqliteDatabase::open(api, ":memory:", box::SqliteDatabase::Mode::memory);
    if (const auto* error = std::get_if<box::StoreError>(&opened)) {
        ADD_FAILURE() << error->message;
        return nullptr;
    }
    auto db = std::move(std::get<std::unique_ptr<box::SqliteDatabase>>(opened));
    if (!db->exec("PRAGMA foreign_keys = ON")) {
        ADD_FAILURE() << db->error().message;
        return nullptr;
    }
    if (const auto problem = box::upgrade_to(*db, box::current_schema_version())) {
        ADD_FAILURE() << problem->message;
        return nullptr;
    }
    return std::make_unique<box::SqliteStore>(std::move(db));
}

}  // namespace test_kit
