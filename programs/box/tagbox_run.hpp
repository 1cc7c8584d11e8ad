// One run of tagbox: the command line read, the catalogue opened, the
// command carried out, its output written to `out`, a failure's one line
// to `err`. Returns the exit status: 0, 1 for a run-time failure, 2 for a
// usage error.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "box/sqlite_api.hpp"

namespace tagbox {

struct TagboxStreams {
    std::ostream& out;
    std::ostream& err;
    bool progress = false;  // a progress line on `err` for long runs (a terminal)
};

[[nodiscard]] int run_tagbox(std::span<const std::string_view> args, const box::SqliteApi& sqlite,
                             TagboxStreams streams);

}  // namespace tagbox
