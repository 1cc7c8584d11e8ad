// A clock that stands still on a given date and only counts its pauses.
#pragma once

#include "machine/clock.hpp"

namespace machine {

class FixedClock final : public Clock {
public:
    explicit FixedClock(CalendarDate on = {1989, 3, 5}) : date(on) {}
    [[nodiscard]] CalendarDate today() const override { return date; }
    void pause(std::chrono::milliseconds length) override { paused += length; }

    CalendarDate date;
    std::chrono::milliseconds paused{0};
};

}  // namespace machine
