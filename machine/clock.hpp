// The PC's clock: today's date and a timed pause.
#pragma once

#include <chrono>

namespace machine {

struct CalendarDate {
    int year = 1980;
    int month = 1;
    int day = 1;
};

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual CalendarDate today() const = 0;
    virtual void pause(std::chrono::milliseconds length) = 0;
};

}  // namespace machine
