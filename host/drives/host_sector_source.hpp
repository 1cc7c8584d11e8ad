// An image file or a block device (a USB floppy drive, /dev/fd0) read with
// pread. The size is taken once, when the source is made.
#pragma once

#include <cerrno>  // for unique_fd.hpp, which uses errno
#include <string>

#include "host/drives/sector_source.hpp"
#include "host/system/unique_fd.hpp"

namespace host {

class HostSectorSource final : public SectorSource {
public:
    // `name` is the path as the drive was wired, for the detail of a fault.
    HostSectorSource(UniqueFd fd, std::uint64_t size, std::string name)
        : fd_(std::move(fd)), size_(size), name_(std::move(name))
    {
    }

    [[nodiscard]] std::uint64_t size() const override { return size_; }
    // A medium taken out meanwhile gives drive_not_ready, any other error or
    // a short read general_failure.
    [[nodiscard]] machine::DeviceFault read(std::uint64_t offset, std::span<std::uint8_t> into) override;
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    machine::DeviceFault failed(machine::DeviceFault fault, std::string detail);

    UniqueFd fd_;
    std::uint64_t size_;
    std::string name_;
    std::string detail_;
};

}  // namespace host
