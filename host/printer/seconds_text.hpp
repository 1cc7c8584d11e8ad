// A time-out as the detail lines of the error screens give it: "10 s",
// "0.3 s", rounded to a tenth.
#pragma once

#include <chrono>
#include <string>

namespace host {

[[nodiscard]] inline std::string seconds_text(std::chrono::milliseconds time)
{
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace host
