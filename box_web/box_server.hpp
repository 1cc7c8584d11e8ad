// tagbox serve: the box catalogue's pages over HTTP (web_pages.hpp), the
// exports as downloads, and a disk's label printed again when the server
// was given a printer.
//
// Each request opens its own connection to the store (an SQLite file or a
// PostgreSQL server), so that the browsers served at once by the server's
// threads never share one. With a token, every request carries it: the
// sign-in page sets a cookie (HttpOnly, SameSite=Strict) that holds a
// random word of this server's, or a request gives the token itself as
// "Authorization: Bearer TOKEN".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "box/box_store.hpp"

namespace box_web {

struct ListenAddress {
    std::string host;  // an IPv4 or IPv6 address, without brackets
    int port = 0;      // 0: any free port
};

// ADDR:PORT, [IPV6]:PORT; the problem with anything else.
[[nodiscard]] std::variant<ListenAddress, std::string> listen_address(std::string_view text);
[[nodiscard]] bool is_loopback(std::string_view host);
// The address to open in a browser: http://127.0.0.1:8080/.
[[nodiscard]] std::string address_url(const ListenAddress& address);

// The token of a --token file: its first line; nothing for none.
[[nodiscard]] std::optional<std::string> token_of_file(std::string_view text);

struct ServeSettings {
    ListenAddress listen{"127.0.0.1", 8080};
    std::optional<std::string> token;
    // A connection to the store for one request, or why there is none.
    std::function<std::variant<std::unique_ptr<box::BoxStore>, std::string>()> open_store;
    // Prints a disk's kept label to the server's printer; the problem, if
    // any. Empty: the disk pages have no reprint form.
    std::function<std::optional<std::string>(const box::StoredDisk&)> reprint;
    std::string printer;  // named on the form
};

class BoxServer {
public:
    explicit BoxServer(ServeSettings settings);
    BoxServer(const BoxServer&) = delete;
    BoxServer& operator=(const BoxServer&) = delete;
    ~BoxServer();

    // Takes the address; the address bound (its port when 0 was asked), or
    // why it cannot be had.
    [[nodiscard]] std::variant<ListenAddress, std::string> bind();
    // Serves until stop(); false when the server failed.
    bool run();
    // Ends run() from any thread.
    void stop();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace box_web
