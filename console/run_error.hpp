// The numbered run-time error: the one exception of the program. Services
// raise it; the error handler of the run catches it in one place.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "console/error_numbers.hpp"
#include "machine/device_fault.hpp"

namespace console {

class RunError : public std::runtime_error {
public:
    RunError(int number, std::string where, std::string detail = {});
    [[nodiscard]] int number() const { return number_; }
    // The operation that failed, for the final report.
    [[nodiscard]] const std::string& where() const { return where_; }
    // What the host reported ("DSET: Permission denied", a print command's
    // complaint); empty when it reported nothing.
    [[nodiscard]] const std::string& detail() const { return detail_; }

private:
    int number_;
    std::string where_;
    std::string detail_;
};

[[noreturn]] void raise_run_error(int number, std::string_view where, std::string_view detail = {});

// The text of the run-time error table ("Device timeout", "Disk full", ...);
// the numbers and texts are in console/error_numbers.hpp.
[[nodiscard]] std::string_view error_text(int number);

enum class FileAccess { reading, writing };

// The error number for a host error (errno) met while reading or writing a
// file of the start folder.
[[nodiscard]] int error_for_host(int host_error, FileAccess access);

// The detail line of a host error met on a file: "DSET: Permission denied".
[[nodiscard]] std::string host_detail(std::string_view name, int host_error);

// The error number for a fault that a drive or the printer port reports.
[[nodiscard]] int error_for_fault(machine::DeviceFault fault);

}  // namespace console
