/*
 * Fills in TZ only when absent; an empty one counts as given.
 */
#include "host/system/local_time_zone.hpp"

#include <cstdlib>

namespace host {

void settle_local_time_zone()
{
    if (std::getenv("TZ") == nullptr) {
        ::setenv("TZ", ":/etc/localtime", 0);
    }
}

}  // namespace host
