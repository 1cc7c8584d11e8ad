/*
 * Opens a throwaway connection to the scheduler's address and turns the outcome into text. A
 * server that begins with a slash goes to a local socket, others through name lookup and then
 * address by address; both paths share one non-blocking connect bounded by the time-out, and
 * nothing is sent.
 */
#include "host/printer/scheduler_reach.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/system/unique_fd.hpp"

namespace host {
namespace {

// The host error of one connection attempt, 0 when it connects.
int connect_error(int family, const sockaddr* address, socklen_t length, std::chrono::milliseconds time_out)
{
    const UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) {
        return errno;
    }
    if (::connect(fd.get(), address, length) == 0) {
        return 0;
    }
    // A non-blocking connect normally reports EINPROGRESS while it is under way; another error is
    // already the final answer.
    if (errno != EINPROGRESS) {
        return errno;
    }
    pollfd entry{fd.get(), POLLOUT, 0};
    if (::poll(&entry, 1, static_cast<int>(time_out.count())) <= 0) {
        return ETIMEDOUT;
    }
    // Writable means only that the attempt has ended, be it well or badly; SO_ERROR holds the
    // result, 0 for a connection.
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
}

std::string local_reason(const std::string& path, std::chrono::milliseconds time_out)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing NUL: with a 108-byte sun_path, 107 characters fit and
    // 108 are refused.
    if (path.size() >= sizeof address.sun_path) {
        return std::strerror(ENAMETOOLONG);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int error = connect_error(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address, time_out);
    return error != 0 ? std::strerror(error) : "the scheduler does not answer";
}

struct FreeAddresses {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

std::string network_reason(const std::string& host, int port, std::chrono::milliseconds time_out)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int failed = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); failed != 0) {
        return ::gai_strerror(failed);
    }
    const std::unique_ptr<addrinfo, FreeAddresses> addresses(found);
    // Each address gets the full time-out, so three silent ones take three times as long. When
    // none connects, the last one's error is told.
    int error = 0;
    for (const addrinfo* entry = addresses.get(); entry != nullptr; entry = entry->ai_next) {
        error = connect_error(entry->ai_family, entry->ai_addr, entry->ai_addrlen, time_out);
        if (error == 0) {
            return "the scheduler does not answer";
        }
    }
    return std::strerror(error);
}

}  // namespace

std::string why_unreachable(const std::string& server, int port, std::chrono::milliseconds time_out)
{
    if (server.starts_with('/')) {
        return server + ": " + local_reason(server, time_out);
    }
    return server + ":" + std::to_string(port) + ": " + network_reason(server, port, time_out);
}

}  // namespace host
