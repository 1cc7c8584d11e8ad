/*
 * Parses the listen address and the token, then answers HTTP requests with pages built from the
 * catalogue store. BoxServer is a thin shell around Parts, which owns the settings, the httplib
 * server and two random words made at construction. The constructor registers the routes; bind
 * must succeed before run, and stop makes run return. A request first passes the sign-in check in
 * the pre-routing handler, then reaches a handler that opens a store through store_for and sends a
 * page, a redirect or a download. A helper that returns nothing has already sent the failure's
 * page, so its caller just returns.
 */
#include "box_web/box_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <sys/random.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>

#include "box/search_key.hpp"
#include "box_export/box_exports.hpp"
#include "box_web/web_pages.hpp"

namespace box_web {
namespace {

// login sets the cookie under this name and signed_in looks it up, so both must go through this
// constant.
constexpr std::string_view cookie_name = "tagbox_session";
// A form or a search is small; a request bigger than this is refused.
constexpr std::size_t largest_body = std::size_t{16} * 1024;
constexpr std::string_view html_type = "text/html; charset=utf-8";

// 32 random bytes as hex: the sign-in cookie's word and the reprint form's.
std::string random_word()
{
    std::array<unsigned char, 32> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // A call may fill only part of the array or be interrupted by a signal. Only a positive
        // count moves got forward, so the word is never made from unfilled bytes.
        const auto n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        }
    }
    std::string word;
    for (const auto byte : bytes) {
        constexpr std::string_view digits = "0123456789abcdef";
        // The high half goes first: 0x4f becomes "4f", and 32 bytes give 64 characters.
        word += digits[byte >> 4];
        word += digits[byte & 15];
    }
    return word;
}

// Equal texts, in a time that does not depend on where they differ.
bool same_secret(std::string_view given, std::string_view secret)
{
    // A wrong length is remembered here instead of returned at once, so that the loop still runs
    // over the whole given text.
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // The index wraps round, so a given text longer than the secret stays within it. With
        // secret "ab" and given "abab" every XOR is 0, but the lengths have already set difference
        // to 1, so the texts still count as unequal.
        difference |= static_cast<unsigned char>(given[i] ^ secret[i % (secret.empty() ? 1 : secret.size())]);
    }
    // An empty secret matches nothing, not even an empty given text.
    return difference == 0 && !secret.empty();
}

// The value of one cookie of a Cookie header.
std::string cookie_value(const std::string& header, std::string_view name)
{
    std::string_view rest = header;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        // Cookies are parted by a semicolon and a space; with the space left on, no cookie after
        // the first would match its name.
        while (!pair.empty() && pair.front() == ' ') {
            pair.remove_prefix(1);
        }
        // The size test comes first so that the character after the name exists. The '=' test
        // keeps a longer name with the same start, such as tagbox_session2, from matching.
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
    }
    // A missing cookie and an empty one look the same to the caller; signed_in refuses both, since
    // session is never empty.
    return {};
}

// The text must be digits from end to end: "12x", "+3", " 3", the empty text, zero and a number
// too big for size_t all give nothing, while "007" gives 7.
std::optional<std::size_t> positive_number(std::string_view text)
{
    std::size_t number = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (problem != std::errc{} || end != text.data() + text.size() || number == 0) {
        return std::nullopt;
    }
    return number;
}

void send_page(httplib::Response& response, int status, const std::string& body)
{
    response.status = status;
    // The copy into a string gives c_str its closing zero, which a string_view does not promise.
    response.set_content(body, std::string(html_type).c_str());
}

// The words of a search, split at blanks, each a pattern as find takes it.
std::variant<std::vector<box::KeyPattern>, std::string> patterns_of(std::string_view query)
{
    std::vector<box::KeyPattern> patterns;
    while (!query.empty()) {
        const auto start = query.find_first_not_of(" \t");
        // Only blanks are left, as after a trailing space, so the patterns gathered so far stand.
        if (start == std::string_view::npos) {
            break;
        }
        query.remove_prefix(start);
        const auto end = query.find_first_of(" \t");
        const std::string_view word = query.substr(0, end);
        // The last word has no blank after it; emptying query then ends the loop.
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end);
        const auto pattern = box::key_pattern(word);
        // One bad word refuses the whole search, rather than searching with the words that are
        // left.
        if (!pattern) {
            return "'" + std::string(word) + "' is no file pattern";
        }
        patterns.push_back(*pattern);
    }
    // Reached with no pattern when the query is empty or all blanks, so a caller that gets a list
    // gets at least one pattern.
    if (patterns.empty()) {
        return std::string("give a file pattern: *.EXE, GAME?.*, a whole name or a word of one");
    }
    return patterns;
}

}  // namespace

std::variant<ListenAddress, std::string> listen_address(std::string_view text)
{
    const std::string problem =
        "--listen wants ADDR:PORT (127.0.0.1:8080, [::1]:8080), not '" + std::string(text) + "'";
    std::string_view host;
    std::string_view port;
    if (text.starts_with("[")) {
        // For "[::1]:8080" close is 4, so the host is the 3 characters from 1, "::1", and the port
        // starts at 6, "8080".
        const auto close = text.find("]:");
        if (close == std::string_view::npos) {
            return problem;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        // A second colon means an IPv6 address without brackets: in "::1:8080" the port cannot be
        // told from the address, so it is refused.
        if (colon == std::string_view::npos || text.find(':') != colon) {
            return problem;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    std::array<unsigned char, 16> address{};
    const std::string host_text(host);
    const bool v6 = text.starts_with("[");
    // inet_pton reads numeric addresses only, so a name such as localhost is refused here. The 16
    // bytes have room for either family, and the parsed bytes are only a check: the host is kept
    // as text.
    if (::inet_pton(v6 ? AF_INET6 : AF_INET, host_text.c_str(), address.data()) != 1) {
        return problem;
    }
    int number = -1;
    const auto [end, fault] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The comparison with the end refuses "80x", and an empty or overflowing port shows as a
    // fault. 0 passes on purpose, since bind takes it as any free port.
    if (fault != std::errc{} || end != port.data() + port.size() || number < 0 || number > 65535) {
        return problem;
    }
    return ListenAddress{host_text, number};
}

bool is_loopback(std::string_view host)
{
    std::array<unsigned char, 16> address{};
    const std::string text(host);
    if (::inet_pton(AF_INET, text.c_str(), address.data()) == 1) {
        return address[0] == 127;
    }
    if (::inet_pton(AF_INET6, text.c_str(), address.data()) == 1) {
        static constexpr std::array<unsigned char, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return address == loopback;
    }
    // A host that is no numeric address ends here, so even the name localhost gives false.
    return false;
}

std::string address_url(const ListenAddress& address)
{
    const bool v6 = address.host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port) + "/";
}

std::optional<std::string> token_of_file(std::string_view text)
{
    // A carriage return ends the line too, so a file with Windows line ends gives the same token.
    // Without any line end the whole text is taken.
    const auto end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // Blanks are cut at the end only; those at the start stay part of the token.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    // A blank first line means no token, even when a later line has text.
    if (line.empty()) {
        return std::nullopt;
    }
    return std::string(line);
}

// The route handlers capture this object's address, so it must not move while the server lives;
// BoxServer keeps it behind a unique_ptr and cannot be copied.
struct BoxServer::Parts {
    ServeSettings settings;
    httplib::Server server;
    // Made anew for each server object, so a restart makes earlier sign-in cookies worthless.
    std::string session = random_word();     // the sign-in cookie's value
    std::string form_token = random_word();  // the reprint form's
    std::mutex printing;                     // one reprint at a time

    explicit Parts(ServeSettings given) : settings(std::move(given)) {}

    // Without a token everyone is signed in. Otherwise either the token in the header or the
    // session cookie is enough, so a wrong Bearer token does not shut out a request whose cookie
    // is right.
    [[nodiscard]] bool signed_in(const httplib::Request& request) const
    {
        if (!settings.token) {
            return true;
        }
        const std::string authorization = request.get_header_value("Authorization");
        if (authorization.starts_with("Bearer ") &&
            same_secret(std::string_view(authorization).substr(7), *settings.token)) {
            return true;
        }
        // The cookie is compared with the random session word, not with the token, so the token is
        // never kept in the browser's cookie.
        return same_secret(cookie_value(request.get_header_value("Cookie"), cookie_name), session);
    }

    // A store for this request, or the failure's page sent.
    std::unique_ptr<box::BoxStore> store_for(httplib::Response& response) const
    {
        auto opened = settings.open_store();
        if (auto* problem = std::get_if<std::string>(&opened)) {
            send_page(response, 503, message_page("The catalogue cannot be opened", *problem));
            return nullptr;
        }
        // Ownership passes to the handler, so the store lasts as long as the handler's pointer to
        // it.
        return std::move(std::get<std::unique_ptr<box::BoxStore>>(opened));
    }

    void home(const httplib::Request& request, httplib::Response& response) const
    {
        auto store = store_for(response);
        if (!store) {
            return;
        }
        Glance glance;
        // The map keeps its keys in order, so the boxes come out sorted by name with no further
        // step.
        std::map<std::string, std::size_t> boxes;
        if (const auto problem = store->each_disk(false, [&](const box::StoredDisk& disk) {
                ++glance.disks;
                // Overwritten at each visit, so it ends as the last disk that each_disk visits.
                glance.last = disk;
                // A disk without a box still counts in glance.disks, so the counts by box may add
                // up to less than the total.
                if (!disk.record.box.empty()) {
                    ++boxes[disk.record.box];
                }
            })) {
            send_page(response, 503, message_page("The catalogue cannot be read", problem->message));
            return;
        }
        for (auto& [name, disks] : boxes) {
            glance.boxes.push_back({name, disks});
        }
        // The presence of q decides, not its value: an empty q is a search, which patterns_of
        // refuses and the page answers with 400.
        if (!request.has_param("q")) {
            send_page(response, 200, home_page(glance, std::nullopt, {}, {}));
            return;
        }
        Search search;
        search.query = request.get_param_value("q");
        // An unknown sort or a bad page number falls back to the default instead of failing the
        // request.
        search.sort = sort_named(request.get_param_value("sort")).value_or(SortBy::disk);
        search.page = positive_number(request.get_param_value("page")).value_or(1);
        const auto patterns = patterns_of(search.query);
        if (const auto* problem = std::get_if<std::string>(&patterns)) {
            send_page(response, 400, home_page(glance, search, {}, *problem));
            return;
        }
        PageGatherer gatherer(search);
        if (const auto problem = store->find_while(std::get<std::vector<box::KeyPattern>>(patterns),
                                                   [&](const box::StoredDisk& disk, int, const box::FoundMatch& match) {
                                                       // What take returns goes straight back to find_while
                                                       // as the visitor's answer, so the gatherer and not
                                                       // this handler has the say over the walk.
                                                       return gatherer.take(found_row(disk, match));
                                                   })) {
            send_page(response, 503, message_page("The catalogue cannot be read", problem->message));
            return;
        }
        send_page(response, 200, home_page(glance, search, std::move(gatherer).page(), {}));
    }

    void box_of(const httplib::Request& request, httplib::Response& response) const
    {
        // The route's group takes everything after /box/, slashes included, so a box name may hold
        // a slash.
        const std::string name = request.matches[1];
        auto store = store_for(response);
        if (!store) {
            return;
        }
        auto disks = store->disks_in_box(name);
        if (const auto* error = std::get_if<box::StoreError>(&disks)) {
            send_page(response, 503, message_page("The catalogue cannot be read", error->message));
            return;
        }
        const auto& held = std::get<std::vector<box::StoredDisk>>(disks);
        // A box is known here only through its disks, so an empty list is answered as a box that
        // is not there.
        if (held.empty()) {
            send_page(response, 404, message_page("Not found", "No disk is in the box " + name + "."));
            return;
        }
        send_page(response, 200, box_page(name, held));
    }

    void copies(const httplib::Request& request, httplib::Response& response) const
    {
        auto store = store_for(response);
        if (!store) {
            return;
        }
        // One route serves two pages: the files parameter, whatever its value, chooses the shared
        // files instead of the copied disks.
        if (!request.has_param("files")) {
            auto groups = store->copies();
            if (const auto* error = std::get_if<box::StoreError>(&groups)) {
                send_page(response, 503, message_page("The catalogue cannot be read", error->message));
                return;
            }
            const auto disk = request.has_param("disk") ? positive_number(request.get_param_value("disk"))
                                                        : std::optional<std::size_t>{};
            send_page(response, 200,
                      copies_page(std::get<std::vector<box::CopyGroup>>(groups),
                                  disk ? std::optional<std::int64_t>(static_cast<std::int64_t>(*disk)) : std::nullopt));
            return;
        }
        // The cap keeps the sums below from overflowing: with page_number at most max /
        // rows_a_page, both first and first + rows_a_page fit in size_t.
        const std::size_t page_number = std::min(positive_number(request.get_param_value("page")).value_or(1),
                                                 std::numeric_limits<std::size_t>::max() / rows_a_page);
        const std::size_t first = (page_number - 1) * rows_a_page;
        // Counts every shared file, also those off this page, because the last line needs to know
        // whether any come after it. Were rows_a_page 50, page 3 would keep files 100 to 149 and
        // have a next page once seen passes 150.
        std::size_t seen = 0;
        std::vector<box::SharedFile> files;
        if (const auto problem = store->each_shared_file([&](const box::SharedFile& file) {
                const std::size_t at = seen++;
                if (at >= first && at < first + rows_a_page) {
                    files.push_back(file);
                }
            })) {
            send_page(response, 503, message_page("The catalogue cannot be read", problem->message));
            return;
        }
        send_page(response, 200, shared_files_page(files, page_number, seen > first + rows_a_page));
    }

    // What the page of `disk` shows beside its record, or the failure's page sent.
    std::optional<DiskSurroundings> surroundings(const box::StoredDisk& disk, httplib::Response& response) const
    {
        auto store = store_for(response);
        if (!store) {
            return std::nullopt;
        }
        DiskSurroundings around;
        auto same = store->same_image(disk.number);
        auto changes = store->changes(disk.number);
        // Both queries have run by now; if both failed, the first one's message is shown.
        const auto* error = std::get_if<box::StoreError>(&same);
        if (error == nullptr) {
            error = std::get_if<box::StoreError>(&changes);
        }
        if (error != nullptr) {
            send_page(response, 503, message_page("The catalogue cannot be read", error->message));
            return std::nullopt;
        }
        around.same_image = std::move(std::get<std::vector<box::StoredDisk>>(same));
        around.changes = std::move(std::get<std::vector<box::DiskChange>>(changes));
        return around;
    }

    // The disk of /disk/N, or the page that says why there is none sent.
    std::optional<box::StoredDisk> disk_for(const httplib::Request& request, httplib::Response& response) const
    {
        const std::string number = request.matches[1];
        // The route already admits digits only, 18 at most, so what this turns away is zero, as
        // "0" or "000".
        if (!positive_number(number)) {
            send_page(response, 404, message_page("Not found", "There is no such page."));
            return std::nullopt;
        }
        auto store = store_for(response);
        if (!store) {
            return std::nullopt;
        }
        auto called = store->disks_called(number);
        if (const auto* error = std::get_if<box::StoreError>(&called)) {
            send_page(response, 503, message_page("The catalogue cannot be read", error->message));
            return std::nullopt;
        }
        for (auto& disk : std::get<std::vector<box::StoredDisk>>(called)) {
            // Only the disk whose number is written exactly so is taken: "007" finds nothing,
            // since disk 7 is written "7".
            if (std::to_string(disk.number) == number) {
                return std::move(disk);
            }
        }
        send_page(response, 404, message_page("Not found", "There is no disk " + number + " in the box."));
        return std::nullopt;
    }

    [[nodiscard]] std::optional<ReprintForm> reprint_form() const
    {
        if (!settings.reprint) {
            return std::nullopt;
        }
        // The word handed out here comes back as the form's csrf field, where reprint compares it.
        return ReprintForm{settings.printer, form_token};
    }

    // No else branch is needed: disk_for and surroundings each send their own failure page before
    // returning nothing.
    void disk(const httplib::Request& request, httplib::Response& response) const
    {
        if (const auto found = disk_for(request, response)) {
            if (const auto around = surroundings(*found, response)) {
                send_page(response, 200, disk_page(*found, *around, reprint_form(), {}));
            }
        }
    }

    void reprint(const httplib::Request& request, httplib::Response& response)
    {
        if (!settings.reprint) {
            send_page(response, 404, message_page("Not found", "There is no such page."));
            return;
        }
        // A page of another site cannot read form_token, so a form it makes the browser post is
        // refused here, before any lookup or printing.
        if (!same_secret(request.get_param_value("csrf"), form_token)) {
            send_page(response, 403, message_page("Refused", "The form did not come from this server's page."));
            return;
        }
        const auto found = disk_for(request, response);
        if (!found) {
            return;
        }
        // Fetched before printing, though only the page needs it: a catalogue failure then stops
        // the request while no label has gone out.
        const auto around = surroundings(*found, response);
        if (!around) {
            return;
        }
        if (found->record.label_bytes.empty()) {
            send_page(response, 409, disk_page(*found, *around, reprint_form(), "This disk has no label."));
            return;
        }
        std::optional<std::string> problem;
        {
            // The lock covers the printing alone and is let go before the page is built, so that
            // does not hold up the next reprint.
            const std::lock_guard<std::mutex> lock(printing);
            problem = settings.reprint(*found);
        }
        send_page(response, problem ? 500 : 200,
                  disk_page(*found, *around, reprint_form(),
                            problem ? *problem : "The label went to " + settings.printer + "."));
    }

    void export_box(box_export::Format format, httplib::Response& response) const
    {
        struct Download {
            box_export::Format format;
            std::string_view name;
            std::string_view type;
        };
        static constexpr std::array downloads{
            Download{box_export::Format::csv, "box.csv", "text/csv; charset=utf-8"},
            Download{box_export::Format::json, "box.json", "application/json"},
            Download{box_export::Format::html, "box.html", "text/html; charset=utf-8"},
        };
        // The result is used without a check for the end, so every format must have a row in
        // downloads; a format added to format_names needs one here too.
        const auto& download = *std::find_if(downloads.begin(), downloads.end(),
                                             [format](const Download& d) { return d.format == format; });
        auto store = store_for(response);
        if (!store) {
            return;
        }
        response.set_header("Content-Disposition", "attachment; filename=\"" + std::string(download.name) + "\"");
        // The provider runs after this handler has returned and is stored as a copyable function,
        // so it shares ownership of the store; a unique_ptr could not be captured that way.
        std::shared_ptr<box::BoxStore> shared(std::move(store));
        response.set_chunked_content_provider(
            std::string(download.type), [shared, format](std::size_t, httplib::DataSink& sink) {
                // The whole export is written in this one call, which then ends the download
                // either way, so the offset goes unused.
                const auto problem = box_export::write_export(*shared, format, sink.os);
                sink.os.flush();
                // The head with its 200 has already gone out, so a failure can no longer become an
                // error page.
                if (problem || !sink.os) {
                    return false;  // the download ends cut short
                }
                // Sends the closing chunk, by which the client knows that the download is
                // complete.
                sink.done();
                return true;
            });
    }

    void login(const httplib::Request& request, httplib::Response& response) const
    {
        if (!settings.token) {
            response.set_redirect("/", 303);
            return;
        }
        if (!same_secret(request.get_param_value("token"), *settings.token)) {
            send_page(response, 401, login_page(true));
            return;
        }
        // No expiry is given, so the browser keeps it as a session cookie. The path covers the
        // whole site, and SameSite=Strict keeps it off requests that other sites start.
        response.set_header("Set-Cookie",
                            std::string(cookie_name) + "=" + session + "; Path=/; HttpOnly; SameSite=Strict");
        // 303 makes the browser fetch the home page with GET, so reloading it does not post the
        // token again.
        response.set_redirect("/", 303);
    }

    void route()
    {
        server.set_payload_max_length(largest_body);
        server.set_read_timeout(10, 0);
        server.set_write_timeout(30, 0);
        // A stop waits for the connections kept open this long at most.
        server.set_keep_alive_timeout(1);
        // An answer's head and body go out as two writes: without this the
        // body of a kept connection's answer waits for the client's delayed
        // acknowledgement of the head.
        server.set_tcp_nodelay(true);
        // Put on every answer. Under this policy pages load no scripts or outside files, so their
        // styles must be inline and their pictures data: URLs; a page that needs more must have
        // the policy widened here.
        server.set_default_headers({
            {"Content-Security-Policy",
             "default-src 'none'; style-src 'unsafe-inline'; img-src data:; "
             "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
            {"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"Cache-Control", "no-store"},
        });
        // Runs ahead of all routes, so a new route is guarded without a check of its own. /login
        // must pass unsigned, or its redirect would lead back to itself.
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/login" || signed_in(request)) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            if (request.method == "GET" || request.method == "HEAD") {
                response.set_redirect("/login", 303);
            } else {
                // A redirect would lose what was posted, so other methods get the sign-in page at
                // once with 401.
                send_page(response, 401, login_page(false));
            }
            return httplib::Server::HandlerResponse::Handled;
        });
        server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            // httplib also calls this for error statuses that the handlers set themselves; the
            // test for an empty body leaves their pages as they are.
            if (response.body.empty() && !response.has_header("Location")) {
                const bool missing = response.status == 404;
                send_page(response, response.status,
                          message_page(missing ? "Not found" : "Refused",
                                       missing ? "There is no such page." : "The request cannot be served."));
            }
        });
        server.Get("/", [this](const httplib::Request& q, httplib::Response& r) { home(q, r); });
        // 18 digits always fit in a signed 64-bit number; a longer one matches no route and gets
        // the error handler's 404.
        server.Get(R"(/disk/([0-9]{1,18}))", [this](const httplib::Request& q, httplib::Response& r) { disk(q, r); });
        server.Get(R"(/box/(.+))", [this](const httplib::Request& q, httplib::Response& r) { box_of(q, r); });
        server.Get("/dups", [this](const httplib::Request& q, httplib::Response& r) { copies(q, r); });
        server.Post(R"(/disk/([0-9]{1,18})/reprint)",
                    [this](const httplib::Request& q, httplib::Response& r) { reprint(q, r); });
        for (const auto& name : box_export::format_names) {
            // Copied out for the handler to capture by value, as it runs long after this loop has
            // ended.
            const auto format = name.format;
            server.Get("/export." + std::string(name.name),
                       [this, format](const httplib::Request&, httplib::Response& r) { export_box(format, r); });
        }
        server.Get("/login", [this](const httplib::Request&, httplib::Response& r) {
            if (!settings.token) {
                r.set_redirect("/", 303);
                return;
            }
            send_page(r, 200, login_page(false));
        });
        server.Post("/login", [this](const httplib::Request& q, httplib::Response& r) { login(q, r); });
    }
};

// The routes are registered before the caller can bind or run, so no request can arrive ahead of
// them.
BoxServer::BoxServer(ServeSettings settings) : parts_(std::make_unique<Parts>(std::move(settings)))
{
    parts_->route();
}

// Defined here, where Parts is complete, because destroying the unique_ptr needs its full type and
// the header only declares it.
BoxServer::~BoxServer() = default;

std::variant<ListenAddress, std::string> BoxServer::bind()
{
    ListenAddress bound = parts_->settings.listen;
    const bool v6 = bound.host.find(':') != std::string::npos;
    // Must come before the bind, since the socket is opened for the family set here.
    parts_->server.set_address_family(v6 ? AF_INET6 : AF_INET);
    const std::string where = address_url(bound);
    if (bound.port == 0) {
        // The system picks the port, and the number returned replaces the 0, so the caller can
        // show the real address. A negative number means failure.
        bound.port = parts_->server.bind_to_any_port(bound.host);
        if (bound.port < 0) {
            return "cannot listen on " + bound.host + ": " + std::strerror(errno);
        }
    } else if (!parts_->server.bind_to_port(bound.host, bound.port)) {
        return "cannot listen on " + bound.host + ":" + std::to_string(bound.port) + ": " + std::strerror(errno);
    }
    return bound;
}

bool BoxServer::run()
{
    // Needs an earlier successful bind and blocks the calling thread, so stop has to come from
    // another one.
    return parts_->server.listen_after_bind();
}

void BoxServer::stop()
{
    parts_->server.stop();
}

}  // namespace box_web
