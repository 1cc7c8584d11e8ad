#include "box/store_opening.hpp"

#include <array>

#include "box/pg_store.hpp"
#include "box/pq_loaded.hpp"
#include "box/store_kinds.hpp"

namespace box {
namespace {

using Opened = std::variant<std::unique_ptr<BoxStore>, OpeningFault>;

Opened open_sqlite_file(const StoreRequest& request)
{
    if (request.sqlite == nullptr) {
        return OpeningFault{false, request.sqlite_problem};
    }
    auto opened = SqliteStore::open(*request.sqlite, request.where, request.creation, request.access);
    if (auto* error = std::get_if<StoreError>(&opened)) {
        return OpeningFault{false, error->message};
    }
    return std::unique_ptr<BoxStore>(std::move(std::get<std::unique_ptr<SqliteStore>>(opened)));
}

Opened open_postgresql_server(const StoreRequest& request)
{
    const auto& pq = loaded_pq();
    if (pq.get() == nullptr) {
        return OpeningFault{false, pq.problem()};
    }
    auto opened = PgStore::open(*pq.get(), request.where, shown_where(request.where), request.creation, request.times);
    if (auto* fault = std::get_if<ServerFault>(&opened)) {
        return OpeningFault{fault->away, fault->message};
    }
    return std::unique_ptr<BoxStore>(std::move(std::get<std::unique_ptr<PgStore>>(opened)));
}

struct StoreOpener {
    StoreKind kind;
    Opened (*open)(const StoreRequest& request);
};

constexpr std::array openers{
    StoreOpener{StoreKind::file, open_sqlite_file},
    StoreOpener{StoreKind::server, open_postgresql_server},
};

}  // namespace

Opened open_store(const StoreRequest& request)
{
    const auto kind = store_kind(request.where);
    for (const auto& opener : openers) {
        if (opener.kind == kind) {
            return opener.open(request);
        }
    }
    return OpeningFault{false, request.where + ": no such kind of catalogue"};
}

}  // namespace box
