// Why the CUPS scheduler cannot be reached, in the host's words: libcups
// reports a failed connection without its cause, so the port tries the
// socket itself to find it ("/run/cups/cups.sock: No such file or
// directory", "printhost:631: Connection refused").
#pragma once

#include <chrono>
#include <string>

namespace host {

// `server` is a socket path or a host name, as cupsServer() gives it.
[[nodiscard]] std::string why_unreachable(const std::string& server, int port, std::chrono::milliseconds time_out);

}  // namespace host
