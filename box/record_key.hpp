// The key a station gives each record it makes: a random UUID (version 4)
// from the host's random source, so that a store recognises a record sent to
// it twice, whichever station made it.
#pragma once

#include <string>

namespace box {

// "1b4e28ba-2fa1-41d2-883f-0016d3cca427"
[[nodiscard]] std::string new_record_key();

}  // namespace box
