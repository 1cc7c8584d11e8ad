// tagbox run in-process on a command line, its standard output and error
// caught.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "box/sqlite_linked.hpp"
#include "programs/box/tagbox_run.hpp"

namespace box_fixtures {

struct Ran {
    int status;
    std::string out;
    std::string err;
};

inline Ran run_tagbox(const std::vector<std::string>& words)
{
    const std::vector<std::string_view> args(words.begin(), words.end());
    std::ostringstream out;
    std::ostringstream err;
    const int status = tagbox::run_tagbox(args, box::linked_sqlite(), {out, err, false});
    return {status, out.str(), err.str()};
}

}  // namespace box_fixtures
