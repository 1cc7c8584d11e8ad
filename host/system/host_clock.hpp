// The host's clock, in local time.
#pragma once

#include "machine/clock.hpp"

namespace host {

class HostClock final : public machine::Clock {
public:
    [[nodiscard]] machine::CalendarDate today() const override;
    void pause(std::chrono::milliseconds length) override;
};

}  // namespace host
