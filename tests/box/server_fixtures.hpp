// The catalogue stores the same tests run on: the SQLite file and the
// PostgreSQL store on the test process's private server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "box/pg_store.hpp"
#include "box/pq_loaded.hpp"
#include "tests/kit/postgres_server.hpp"

namespace box_fixtures {

inline std::unique_ptr<box::PgStore> open_server_store(const std::string& conninfo,
                                                       box::ServerTimes times = box::ServerTimes{})
{
    const auto& pq = box::loaded_pq();
    if (pq.get() == nullptr) {
        return nullptr;
    }
    auto opened = box::PgStore::open(*pq.get(), conninfo, conninfo, box::PgStore::Creation::allowed, times);
    if (auto* store = std::get_if<std::unique_ptr<box::PgStore>>(&opened)) {
        return std::move(*store);
    }
    return nullptr;
}

inline box::ServerFault server_fault(const std::string& conninfo,
                                     box::PgStore::Creation creation = box::PgStore::Creation::allowed)
{
    const auto& pq = box::loaded_pq();
    auto opened = box::PgStore::open(*pq.get(), conninfo, "the catalogue", creation, box::ServerTimes{});
    const auto* fault = std::get_if<box::ServerFault>(&opened);
    return fault == nullptr ? box::ServerFault{false, "(opened)"} : *fault;
}

// A test on a database of its own, named after `name`, on the test
// process's private server; skipped where no server can be started.
class OwnServerDatabase : public testing::Test {
protected:
    void open_database(const char* name)
    {
        std::string why_not;
        server_ = test_kit::PostgresServer::shared(why_not);
        if (server_ == nullptr) {
            GTEST_SKIP() << why_not;
        }
        conninfo_ = server_->new_database(name);
        ASSERT_FALSE(conninfo_.empty());
        database_ = conninfo_.substr(conninfo_.find("dbname=") + 7);
        database_ = database_.substr(0, database_.find(' '));
    }

    test_kit::PostgresServer* server_ = nullptr;
    std::string conninfo_;
    std::string database_;
};

}  // namespace box_fixtures
