// libpq loaded from libpq.so.5 at the first call.
#pragma once

#include <string>

#include "box/pq_api.hpp"

namespace box {

inline constexpr const char* libpq_file = "libpq.so.5";

struct LoadedPq {
    const PqApi* api = nullptr;  // nullptr when it cannot be loaded
    std::string problem;         // then: the loader's words
};

[[nodiscard]] const LoadedPq& loaded_pq();

}  // namespace box
