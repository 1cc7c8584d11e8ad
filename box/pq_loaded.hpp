// libpq loaded from libpq.so.5 at the first call: its functions, or nullptr
// from get() with the loader's words in problem().
#pragma once

#include "box/pq_api.hpp"

namespace box {

inline constexpr const char* libpq_file = "libpq.so.5";

using LoadedPq = host::LibraryFunctions<PqApi>;

[[nodiscard]] const LoadedPq& loaded_pq();

}  // namespace box
