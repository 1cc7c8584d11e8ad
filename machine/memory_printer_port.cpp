/*
 * Collects printed bytes up to fail_after and reports a fault for a send that does not fit.
 */
#include "machine/memory_printer_port.hpp"

#include <algorithm>

namespace machine {

DeviceFault MemoryPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (before_send) {
        before_send();
    }
    // With fail_after 10 and 8 bytes received, a send of 5 stores 2 and returns the fault; the
    // minimum keeps the difference from wrapping.
    const std::size_t room = fail_after - std::min(fail_after, received.size());
    const std::size_t taken = std::min(room, bytes.size());
    received.insert(received.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    return taken < bytes.size() ? fault : DeviceFault::none;
}

DeviceFault MemoryPrinterPort::end_job()
{
    ++jobs_ended;
    return DeviceFault::none;
}

}  // namespace machine
