// The detail line of a host fault, as the error screen shows it below the
// hint: the path as the operator gave it, then what the host said
// ("/dev/sdb: Permission denied", "/dev/usb/lp0: paper out").
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace machine {

[[nodiscard]] inline std::string host_error_detail(std::string_view path, std::string_view what)
{
    return std::string(path) + ": " + std::string(what);
}

[[nodiscard]] inline std::string host_error_detail(std::string_view path, int error)
{
    return host_error_detail(path, std::string_view(std::strerror(error)));
}

}  // namespace machine
