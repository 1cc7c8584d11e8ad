/*
 * Turns a catalogue request into an open store: the kind read from request.where picks a row of
 * the openers table, and that row's function opens the SQLite file or the PostgreSQL server. Each
 * opener first makes sure its library is at hand, then passes its own store type on as a
 * CatalogStore pointer. Failures come back as a CatalogueFault value, whose flag can be true only
 * when the server's own fault set it.
 */
#include "box/catalogue_opening.hpp"

#include <array>

#include "box/catalogue_kinds.hpp"
#include "box/pg_store.hpp"
#include "box/pq_loaded.hpp"

namespace box {
namespace {

using Opened = std::variant<std::unique_ptr<CatalogStore>, CatalogueFault>;

Opened open_sqlite_file(const CatalogueRequest& request)
{
    // The caller supplies the SQLite library, or the reason there is none; the PostgreSQL opener
    // below loads its own.
    if (request.sqlite == nullptr) {
        return CatalogueFault{false, request.sqlite_problem};
    }
    auto opened = SqliteStore::open(*request.sqlite, request.where, request.creation, request.access);
    if (auto* error = std::get_if<StoreError>(&opened)) {
        return CatalogueFault{false, error->message};
    }
    return std::unique_ptr<CatalogStore>(std::move(std::get<std::unique_ptr<SqliteStore>>(opened)));
}

Opened open_postgresql_server(const CatalogueRequest& request)
{
    const auto& pq = loaded_pq();
    if (pq.get() == nullptr) {
        return CatalogueFault{false, pq.problem()};
    }
    auto opened =
        PgStore::open(*pq.get(), request.where, shown_catalogue(request.where), request.creation, request.times);
    if (auto* fault = std::get_if<ServerFault>(&opened)) {
        return CatalogueFault{fault->away, fault->message};
    }
    return std::unique_ptr<CatalogStore>(std::move(std::get<std::unique_ptr<PgStore>>(opened)));
}

struct CatalogueOpener {
    CatalogueKind kind;
    Opened (*open)(const CatalogueRequest& request);
};

// A kind without a row here ends in the fault at the bottom of open_catalogue().
constexpr std::array openers{
    CatalogueOpener{CatalogueKind::sqlite_file, open_sqlite_file},
    CatalogueOpener{CatalogueKind::postgresql_server, open_postgresql_server},
};

}  // namespace

Opened open_catalogue(const CatalogueRequest& request)
{
    const auto kind = catalogue_kind(request.where);
    for (const auto& opener : openers) {
        if (opener.kind == kind) {
            return opener.open(request);
        }
    }
    return CatalogueFault{false, request.where + ": no such kind of catalogue"};
}

}  // namespace box
