/*
 * Reads the date from the system's local time and pauses by sleeping the calling thread.
 */
#include <ctime>
#include <thread>

#include "host/system/host_clock.hpp"

namespace host {

machine::CalendarDate HostClock::today() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void HostClock::pause(std::chrono::milliseconds length)
{
    std::this_thread::sleep_for(length);
}

}  // namespace host
