// tagbox serve over HTTP, with the library's own client: each page's main
// content, a hostile disk name and box name shown as text, the boxes in
// slot order, the copies and the files on several disks, a disk's place,
// note, tags, copies, tree and changes, the 404s of unknown pages and
// climbing paths, the headers of every response, paging and sorting, the
// token and its sign-in cookie, and, through the built tagbox, the refusal
// of an open address without a token, the reprint form's token, the label
// bytes reprinted byte for byte and SIGTERM ending the server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "box/sqlite_linked.hpp"
#include "box/store_opening.hpp"
#include "box_web/box_server.hpp"
#include "host/system/child_process.hpp"
#include "host/system/unique_fd.hpp"
#include "programs/box/tagbox_run.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/server_fixtures.hpp"
#include "tests/box/tagbox_runs.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

using box_fixtures::disk_of;
namespace fs = std::filesystem;

// Stands in as both a disk name and a box name. Pages have to show it escaped, as
// &lt;script&gt;alert(1)&lt;/script&gt;, so many cases list this raw form among the texts a body
// must not hold.
constexpr std::string_view hostile = "<script>alert(1)</script>";

// A catalogue of three disks: TOOLS with a whole label, one with a hostile
// name, and MANY with 60 files of falling sizes.
class Catalogue {
public:
    // Fills the store and lets it go at the end of the body, before a server opens the same file.
    // The failures here are EXPECTs because a fatal gtest assertion returns from its function and
    // does not compile in a constructor.
    Catalogue()
    {
        auto store = box_fixtures::open_file_store(path());
        auto tools = disk_of("k1", "TOOLS", {"DBASE.EXE", "DBASE.OVL", "README"});
        // The member initialisers have run before this body, so label_bytes is ready here, as is
        // the folder that path() reads.
        tools.label_bytes = label_bytes;
        auto hostile_disk = disk_of("k2", std::string(hostile), {"GAME.EXE"});
        // Disk 2 is the one without a label: the reprint test relies on it to get a 409 with a
        // good form token.
        hostile_disk.label_bytes.clear();
        std::vector<std::string> files;
        files.reserve(60);
        for (int i = 0; i < 60; ++i) {
            // Gives F10.EXE to F69.EXE. Two digits throughout keep the order of names the same as
            // the order of adding, so the paging test can tell which files fall on which page.
            files.push_back("F" + std::to_string(10 + i) + ".EXE");
        }
        auto many = disk_of("k3", "MANY", files);
        for (std::size_t i = 0; i < many.entries.size(); ++i) {
            // Sizes run from 10000 for F10.EXE down to 9941 for F69.EXE, so a sort by size
            // reverses the catalogue's order and cannot be mistaken for it.
            many.entries[i].size = static_cast<std::uint32_t>(10000 - i);
        }
        // The order of adding decides the numbers the tests use in their paths: TOOLS is /disk/1,
        // the hostile name /disk/2 and MANY /disk/3.
        for (const auto& disk : {tools, hostile_disk, many}) {
            EXPECT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk)));
        }
    }

    [[nodiscard]] std::string path() const { return (folder / "box.db").string(); }

    // Public so that tests can put their own files beside the catalogue, such as an exported page,
    // a token file or a print target.
    test_kit::TempFolder folder;
    // Kept as a member so that the reprint test can compare what reached the print target with
    // exactly what was stored for TOOLS.
    const std::vector<std::uint8_t> label_bytes = [] {
        const std::string stream = test_kit::label_35(viewer::CommandSet::epson, {"TOOLS", "Jane Owner", " 1024 ", 3});
        return std::vector<std::uint8_t>(stream.begin(), stream.end());
    }();
};

// A server of the catalogue on a free loopback port, in this process.
class Served {
public:
    // Binding comes before the thread starts, so the port is known and can be connected to once
    // the constructor returns. settings() is static because it is called here while no member
    // exists yet.
    Served(const std::string& where, std::optional<std::string> token) : server(settings(where, std::move(token)))
    {
        const auto bound = server.bind();
        EXPECT_TRUE(std::holds_alternative<box_web::ListenAddress>(bound));
        // If binding failed, std::get throws here, after the EXPECT has recorded the failure, and
        // no thread is started.
        port = std::get<box_web::ListenAddress>(bound).port;
        // run() holds its thread until stop() is called, so it gets a thread of its own and the
        // test goes on as the client.
        runner = std::thread([this] { server.run(); });
    }
    // The running thread holds this object's address, so the object must stay where it was built.
    // Deleting the copies also leaves it without moves.
    Served(const Served&) = delete;
    Served& operator=(const Served&) = delete;
    ~Served()
    {
        // The stop has to come before the join, which waits for run() to return. Without the join,
        // destroying a thread that is still joinable would end the whole test program.
        server.stop();
        runner.join();
    }

    [[nodiscard]] httplib::Client client() const
    {
        httplib::Client made("127.0.0.1", port);
        // Ten seconds without an answer makes the request fail, so a server that hangs shows as a
        // failed test and not as a stuck one.
        made.set_read_timeout(10, 0);
        return made;
    }

    static box_web::ServeSettings settings(const std::string& where, std::optional<std::string> token)
    {
        box_web::ServeSettings made;
        // Port 0 asks the system for a free port, which keeps tests running side by side from
        // colliding. The number chosen comes back from bind().
        made.listen = {"127.0.0.1", 0};
        made.token = std::move(token);
        // Captures the place by value, because the server calls this after settings() has returned
        // and its argument may be gone. The place is a file's path for the SQLite catalogues and a
        // connection string for the PostgreSQL one.
        made.open_store = [where]() -> std::variant<std::unique_ptr<box::BoxStore>, std::string> {
            box::StoreRequest request;
            request.where = where;
            request.access = box::SqliteStore::Access::read_only;
            request.sqlite = &box::linked_sqlite();
            auto opened = box::open_store(request);
            // A failed opening becomes the string alternative of the result, which carries the
            // fault's message to the server in place of a store.
            if (auto* fault = std::get_if<box::OpeningFault>(&opened)) {
                return fault->message;
            }
            // A unique_ptr cannot be copied, so the store is moved out of one variant into the
            // other.
            return std::move(std::get<std::unique_ptr<box::BoxStore>>(opened));
        };
        return made;
    }

    // Members are built in this order, and the thread starts in the constructor's body, after the
    // server and the port it works with are there.
    box_web::BoxServer server;
    int port = 0;
    std::thread runner;
};

// The catalogue is declared before the server because members are built in order and destroyed in
// reverse: the disks are there before the server starts, and the server has stopped before the
// folder goes.
class BoxPages : public ::testing::Test {
protected:
    Catalogue catalogue;
    Served served{catalogue.path(), std::nullopt};
};

// One request and what its answer must be: each text in holds has to be found in the body and each
// text in lacks has to be missing. An empty list checks nothing.
struct PageCase {
    std::string path;
    int status;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
};

TEST_F(BoxPages, ServesEachPageWithItsContentAndRefusesTheRest)
{
    // The words of a search are alternatives: "*.EXE save" still finds GAME.EXE. A number without
    // a disk (9) gets its own message, while 0 and "tools" get the plain "Not found". The climbing
    // paths must not give the text of /etc/passwd, nor /box.db the "SQLite" that such a file
    // begins with. F69 in the CSV lies beyond a search page's 50 rows, which shows that an export
    // is not cut into pages.
    const std::vector<PageCase> cases{
        {"/", 200, {"3 disks in the box", "<label for=\"q\">", "<input id=\"q\" name=\"q\"", "3. MANY</a>"}, {}},
        {"/?q=dbase",
         200,
         {"DBASE.EXE", "DBASE.OVL", "value=\"dbase\"", "<a href=\"/disk/1\">1. TOOLS</a>", "1988-03-05"},
         {"README"}},
        {"/?q=*.EXE%20save", 200, {"GAME.EXE", "F10.EXE", "value=\"*.EXE save\""}, {}},
        {"/?q=A.B.C", 400, {"is no file pattern", "value=\"A.B.C\""}, {}},
        {"/disk/1",
         200,
         {"<h1>Disk 1: TOOLS</h1>", "DBASE.OVL", "<svg", "width=\"", "pt\"", "lengthAdjust", "Jane Owner</text>"},
         {"<?xml", "base64"}},
        {"/disk/2",
         200,
         {"Disk 2: &lt;script&gt;alert(1)&lt;/script&gt;"},
         {std::string(hostile), "<form method=\"post\""}},
        {"/?q=game", 200, {"2. &lt;script&gt;alert(1)&lt;/script&gt;</a>"}, {std::string(hostile)}},
        {"/disk/9", 404, {"There is no disk 9"}, {}},
        {"/disk/0", 404, {"Not found"}, {}},
        {"/disk/tools", 404, {"Not found"}, {}},
        {"/nothing", 404, {"Not found"}, {}},
        {"/../../etc/passwd", 404, {}, {"root:"}},
        {"/%2e%2e/%2e%2e/etc/passwd", 404, {}, {"root:"}},
        {"/disk/1/../../../etc/passwd", 404, {}, {"root:"}},
        {"/box.db", 404, {}, {"SQLite"}},
        {"/export.csv", 200, {"DBASE", "F69"}, {}},
        {"/export.json", 200, {"\"disk_name\": \"TOOLS\""}, {}},
        {"/export.html", 200, {"<h1>Box catalogue</h1>", "&lt;script&gt;"}, {std::string(hostile)}},
    };
    auto client = served.client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = client.Get(c.path.c_str());
        // The client's result is empty when no answer came, and reading it then would be an error,
        // so the test stops here.
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        for (const auto& text : c.holds) {
            EXPECT_NE(response->body.find(text), std::string::npos) << text << "\n" << response->body;
        }
        for (const auto& text : c.lacks) {
            EXPECT_EQ(response->body.find(text), std::string::npos) << text;
        }
        // Checked inside the loop, so that the 400 and 404 answers and the exports have to carry
        // these headers as well as the ordinary pages.
        EXPECT_EQ(response->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_NE(response->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    }
}

// The same pages from a catalogue on the private PostgreSQL server.
class ServerBoxPages : public box_fixtures::OwnServerDatabase {};

TEST_F(ServerBoxPages, ServeTheServersDisks)
{
    // The database has to be opened first: the connection string is used straight after, for the
    // store that adds the disks and later for the server.
    open_database("served_pages");
    auto store = box_fixtures::open_server_store(conninfo_);
    ASSERT_NE(store, nullptr);
    auto tools = disk_of("k1", "TOOLS", {"DBASE.EXE", "README"});
    auto hostile_disk = disk_of("k2", std::string(hostile), {"GAME.EXE"});
    // The two disks differ in name and files and share just this digest, so "the same image" on
    // /disk/1 and the single entry on /dups can come from nothing else.
    tools.source_sha256 = hostile_disk.source_sha256 = std::string(64, 'b');
    for (const auto& disk : {tools, hostile_disk}) {
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk)));
    }
    // The server opens the store for itself through the connection string, so the pages show what
    // was written to the database and not what this test's own store object holds.
    const Served served(conninfo_, std::nullopt);
    auto client = served.client();
    const std::vector<PageCase> cases{
        {"/", 200, {"2 disks in the box"}, {}},
        {"/?q=*.EXE", 200, {"DBASE.EXE", "GAME.EXE", "2. &lt;script&gt;"}, {std::string(hostile), "README"}},
        {"/disk/1",
         200,
         {"Disk 1: TOOLS", "README",
          "<a href=\"/disk/2\">2. &lt;script&gt;alert(1)&lt;/script&gt;</a> (the same image)"},
         {std::string(hostile)}},
        {"/dups", 200, {"1 disk is recorded more than once", "the same image"}, {}},
        {"/disk/3", 404, {"There is no disk 3"}, {}},
        {"/export.json", 200, {"\"disk_name\": \"TOOLS\""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = client.Get(c.path.c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        for (const auto& text : c.holds) {
            EXPECT_NE(response->body.find(text), std::string::npos) << text;
        }
        for (const auto& text : c.lacks) {
            EXPECT_EQ(response->body.find(text), std::string::npos) << text;
        }
    }
}

TEST_F(BoxPages, ExportsAreDownloadsNamedForTheirFormat)
{
    auto client = served.client();
    for (const auto& [path, name, type] :
         std::vector<std::array<std::string, 3>>{{"/export.csv", "box.csv", "text/csv"},
                                                 {"/export.json", "box.json", "application/json"},
                                                 {"/export.html", "box.html", "text/html"}}) {
        SCOPED_TRACE(path);
        const auto response = client.Get(path.c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->get_header_value("Content-Disposition"), "attachment; filename=\"" + name + "\"");
        // Compared by its beginning, which leaves room for a parameter such as a character set
        // after the type.
        EXPECT_TRUE(response->get_header_value("Content-Type").starts_with(type));
    }
}

// 60 matches: 50 a page, the links to the others, each column's sort. In
// the catalogue's order a page stops reading at the match after it, so
// that a first page says more follow without counting them; the last
// page, and any sorted page, has read them all and gives their count.
TEST_F(BoxPages, PagesAndSortsTheMatches)
{
    auto client = served.client();
    // Page 1 holds F10.EXE to F59.EXE, so F60.EXE must be missing from it and F10.EXE from page 2.
    const auto first = client.Get("/?q=F*.EXE");
    ASSERT_TRUE(first);
    EXPECT_NE(first->body.find("Matches 1 to 50 shown; more follow."), std::string::npos) << first->body;
    // The query goes back into the link percent-encoded (* as %2A), with its & written as &amp;
    // for HTML. The default order is spelled out as sort=disk.
    EXPECT_NE(first->body.find("Page 1: <a rel=\"next\" href=\"/?q=F%2A.EXE&amp;sort=disk&amp;page=2\">Next</a>"),
              std::string::npos);
    EXPECT_EQ(first->body.find("F60.EXE"), std::string::npos);
    const auto second = client.Get("/?q=F*.EXE&sort=disk&page=2");
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find("60 files match; 51 to 60 shown."), std::string::npos) << second->body;
    EXPECT_NE(second->body.find("Page 2 of 2"), std::string::npos);
    EXPECT_NE(second->body.find("F69.EXE"), std::string::npos);
    EXPECT_EQ(second->body.find("F10.EXE"), std::string::npos);
    EXPECT_NE(second->body.find(">Previous</a>"), std::string::npos);
    EXPECT_EQ(second->body.find(">Next</a>"), std::string::npos);
    // Exactly a page: the match after it is not there, and no Next.
    const auto fifty = client.Get("/?q=F1*.EXE%20F2*.EXE%20F3*.EXE%20F4*.EXE%20F5*.EXE");
    ASSERT_TRUE(fifty);
    EXPECT_NE(fifty->body.find("50 files match; 1 to 50 shown."), std::string::npos) << fifty->body;
    EXPECT_EQ(fifty->body.find("class=\"pages\""), std::string::npos);
    // Sorted by size the last file (the smallest) comes first, and every
    // match was read.
    const auto by_size = client.Get("/?q=F*.EXE&sort=size");
    ASSERT_TRUE(by_size);
    EXPECT_NE(by_size->body.find("60 files match; 1 to 50 shown."), std::string::npos);
    const auto smallest = by_size->body.find("F69.EXE");
    ASSERT_NE(smallest, std::string::npos);
    // Comparing the positions of the two names in the body checks the order of the rows and not
    // just their presence.
    EXPECT_LT(smallest, by_size->body.find("F68.EXE"));
    EXPECT_EQ(by_size->body.find("F19.EXE"), std::string::npos);
    // A column's link leads back to page 1, since a page number means other files once the order
    // changes.
    EXPECT_NE(by_size->body.find("href=\"/?q=F%2A.EXE&amp;sort=name&amp;page=1\">Name</a>"), std::string::npos);
    const auto by_size_second = client.Get("/?q=F*.EXE&sort=size&page=2");
    ASSERT_TRUE(by_size_second);
    EXPECT_NE(by_size_second->body.find("51 to 60 shown."), std::string::npos);
    const auto largest = by_size_second->body.find("F10.EXE");
    ASSERT_NE(largest, std::string::npos);
    EXPECT_LT(by_size_second->body.find("F19.EXE"), largest);
    EXPECT_EQ(by_size_second->body.find("F20.EXE"), std::string::npos);
    // A page past the last shows the last, in either order, however far.
    for (const std::string path : {"/?q=F*.EXE&page=9", "/?q=F*.EXE&sort=size&page=9",
                                   "/?q=F*.EXE&page=18446744073709551615", "/?q=F*.EXE&sort=date&page=3"}) {
        SCOPED_TRACE(path);
        const auto beyond = client.Get(path.c_str());
        ASSERT_TRUE(beyond);
        EXPECT_EQ(beyond->status, 200);
        EXPECT_NE(beyond->body.find("60 files match; 51 to 60 shown."), std::string::npos) << beyond->body;
    }
}

// A catalogue of disks placed in boxes, two of them records of one disk
// (the same image) whose trees hold 60 files alike, one with archive
// members, a description, a note, tags and its changes.
class PlacedCatalogue {
public:
    // Adds FIRST, SECOND and THIRD as disks 1, 2 and 3, then places and edits them by those
    // numbers. The adding has to come first, as the moves and the edit name disks that must exist.
    PlacedCatalogue()
    {
        auto store = box_fixtures::open_file_store(path());
        auto first = disk_of("p1", "FIRST", {"GAMES"});
        first.source_sha256 = std::string(64, 'a');
        first.tree_scope = box::TreeScope::whole;
        first.tree.push_back({"GAMES", 0, 0x1065, 0x4820, 0x10, ""});
        for (int i = 0; i < 60; ++i) {
            // Room for 64 digits and the closing zero. The padded counter gives each of the 60
            // files a digest of its own, so a file matches its twin on the other disk and none of
            // its neighbours.
            char digest[65];
            std::snprintf(digest, sizeof digest, "%064d", i + 1);
            // G100.ZIP has 5000 bytes and G159.ZIP 5059. Largest first, the shared files therefore
            // fill one page with G159 to G110 and leave G109 to G100 for the second.
            first.tree.push_back({"GAMES\\G" + std::to_string(100 + i) + ".ZIP", static_cast<std::uint32_t>(5000 + i),
                                  0x1065, 0x4820, 0x20, digest});
        }
        // Both members belong to G100.ZIP: a plain file, and a folder whose size the disk page
        // shows as <DIR> in place of a number.
        first.members = {{"GAMES\\G100.ZIP", "INNER.TXT", 77, 0x1065, 0x4820, false, false},
                         {"GAMES\\G100.ZIP", "DOCS/", 0, 0x1065, 0x4820, true, false}};
        first.description = "A box of games\n<b>two</b> lines\n";
        // Copied once the digest and the tree are filled in, so the two records agree in image and
        // in files, the two reasons the copies' pages give.
        auto second = first;
        // The two records need keys of their own to be kept apart, even though they describe one
        // disk.
        second.record_key = "p2";
        second.disk_name = "SECOND";
        // The copy drops the archive members and the description, and the pages still have to call
        // the two disks copies of each other.
        second.members.clear();
        second.description.clear();
        auto third = disk_of("p3", "THIRD", {"WS.COM"});
        for (const auto& disk : {first, second, third}) {
            EXPECT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk)));
        }
        // Says where and when a change was made. The disk page must show both beside the changes,
        // apart from the station the disk was recorded at.
        const box::ChangeMark mark{"desk two", "2024-06-01T10:00:00Z"};
        // The slots follow this order and not the disks' numbers: disk 3 gets slot 1 and disk 1
        // slot 2. The box page can then only pass if it sorts by slot.
        const std::vector<std::int64_t> shelf{3, 1};
        EXPECT_TRUE(std::holds_alternative<box::Moved>(store->move(shelf, "SHELF A", std::nullopt, false, mark)));
        const std::vector<std::int64_t> hostile_box{2};
        EXPECT_TRUE(std::holds_alternative<box::Moved>(
            store->move(hostile_box, std::string(hostile), std::nullopt, false, mark)));
        box::DiskEdit edit;
        // Holds both angle brackets and an ampersand, so the page must escape each kind, in the
        // note's row and again in the list of changes.
        edit.note = "lent to <Ann> & Bob";
        // Given in lower case and out of order; the disk page is expected to show them as "DOS,
        // GAMES".
        edit.add_tags = {"games", "dos"};
        // Here a true result would be a fault: edit() gives back something that tests false when
        // the change was made.
        EXPECT_FALSE(store->edit(1, edit, mark));
    }

    [[nodiscard]] std::string path() const { return (folder / "box.db").string(); }

    test_kit::TempFolder folder;
};

// As in BoxPages, the catalogue has to be declared before the server that reads it.
class PlacedPages : public ::testing::Test {
protected:
    PlacedCatalogue catalogue;
    Served served{catalogue.path(), std::nullopt};
};

TEST_F(PlacedPages, ShowTheBoxesTheirDisksInSlotOrderAndTheCopies)
{
    // The slash inside the name is encoded as %2F, which keeps the whole name in one piece of the
    // path. The same text is looked for in the home page's link and then requested as a path.
    const std::string hostile_link = "/box/%3Cscript%3Ealert%281%29%3C%2Fscript%3E";
    // Each size on /dups?files=1 spans two rows, one for each disk that holds the file. The "<"
    // after G109.ZIP ties the missing text to the end of a table cell. THIRD has no tree, so its
    // page must leave out the heading as well.
    const std::vector<PageCase> cases{
        {"/",
         200,
         {"<a href=\"/box/SHELF%20A\">SHELF A</a></td><td class=\"n\">2</td>",
          "<a href=\"" + hostile_link + "\">&lt;script&gt;alert(1)&lt;/script&gt;</a></td><td class=\"n\">1</td>"},
         {std::string(hostile)}},
        {"/box/SHELF%20A",
         200,
         {"<h1>Box SHELF A</h1>", "2 disks in slot order",
          "<tr><td class=\"n\">1</td><td><a href=\"/disk/3\">3. THIRD</a></td><td>image box/p3.img</td>"
          "<td class=\"n\">1</td><td>2024-05-01T12:00:00Z</td></tr>\n"
          "<tr><td class=\"n\">2</td><td><a href=\"/disk/1\">1. FIRST</a></td>"},
         {"SECOND"}},
        {hostile_link,
         200,
         {"<h1>Box &lt;script&gt;alert(1)&lt;/script&gt;</h1>", "2. SECOND"},
         {std::string(hostile)}},
        {"/box/EMPTY%20%3Cb%3E", 404, {"No disk is in the box EMPTY &lt;b&gt;."}, {"<b>"}},
        {"/dups",
         200,
         {"1 disk is recorded more than once",
          "<td><a href=\"/disk/1\">1. FIRST</a>, <a href=\"/disk/2\">2. SECOND</a></td><td>the same image, the "
          "same files</td>",
          "<a href=\"/dups?files=1\">"},
         {"THIRD"}},
        {"/dups?files=1",
         200,
         {"Files 1 to 50, largest first.", "<td class=\"n\" rowspan=\"2\">5059</td>",
          "<a href=\"/disk/2\">2. SECOND</a></td><td>GAMES\\G159.ZIP</td>",
          "href=\"/dups?files=1&amp;page=2\">Next</a>"},
         {"GAMES\\G109.ZIP<"}},
        {"/dups?files=1&page=2",
         200,
         {"Files 51 to 60, largest first.", "GAMES\\G100.ZIP", ">Previous</a>"},
         {"GAMES\\G110.ZIP", ">Next</a>"}},
        {"/disk/1",
         200,
         {"<tr><th>Place</th><td><a href=\"/box/SHELF%20A\">SHELF A</a>, slot 2</td></tr>",
          "<tr><th>Note</th><td>lent to &lt;Ann&gt; &amp; Bob</td></tr>", "<tr><th>Tags</th><td>DOS, GAMES</td></tr>",
          std::string("<tr><th>Copies</th><td><a href=\"/disk/2\">2. SECOND</a> (the same image); ") +
              "<a href=\"/dups?disk=1\">all its copies</a></td></tr>",
          "<tr><th>Station</th><td>desk 'one'</td></tr>", "<pre>A box of games\n&lt;b&gt;two&lt;/b&gt; lines\n</pre>",
          "<tr><td>GAMES\\G100.ZIP</td><td class=\"n\">5000</td>",
          "<tr class=\"member\"><td class=\"m1\">INNER.TXT</td><td class=\"n\">77</td>",
          "<td class=\"m1\">DOCS/</td><td class=\"n\">&lt;DIR&gt;</td>",
          "<td>2024-06-01T10:00:00Z</td><td>desk two</td><td>moved to SHELF A/2</td>",
          "<td>note: lent to &lt;Ann&gt; &amp; Bob</td>"},
         {"<b>", "<Ann>"}},
        {"/disk/3",
         200,
         {"<a href=\"/box/SHELF%20A\">SHELF A</a>, slot 1", "<tr><th>Copies</th><td><a href=\"/dups?disk=3\">"},
         {"(the same image)", "<h2>Tree</h2>"}},
        {"/dups?disk=2",
         200,
         {"<h1>Copies of disk 2</h1>",
          "1. FIRST</a>, <a href=\"/disk/2\">2. SECOND</a></td><td>the same image, the same "
          "files</td>"},
         {}},
        {"/dups?disk=3", 200, {"Disk 3 is recorded once."}, {"FIRST"}},
    };
    auto client = served.client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = client.Get(c.path.c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        for (const auto& text : c.holds) {
            EXPECT_NE(response->body.find(text), std::string::npos) << text << "\n" << response->body;
        }
        for (const auto& text : c.lacks) {
            EXPECT_EQ(response->body.find(text), std::string::npos) << text;
        }
    }
}

// Where no disk is recorded twice the copies' pages say so, as pages.
TEST_F(BoxPages, SayWhenThereAreNoCopies)
{
    auto client = served.client();
    for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
             {"/dups", "No disk is recorded twice."}, {"/dups?files=1", "No file is on more than one disk."}}) {
        SCOPED_TRACE(path);
        const auto response = client.Get(path.c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_NE(response->body.find(text), std::string::npos) << response->body;
    }
    // This catalogue puts no disk in a box, so the home page has to leave the whole table out and
    // not show an empty one.
    const auto home = client.Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->body.find("class=\"boxes\""), std::string::npos) << "no box, no table of boxes";
}

// The server's end of each connection sends at once (TCP_NODELAY): a
// browser that keeps its connection open would otherwise wait for the
// delayed acknowledgement of the answer's head before its body comes, some
// 40 ms a page. The server runs in this process, so its accepted socket is
// among this process's descriptors: the one whose own port is the server's
// and that has a peer.
TEST_F(BoxPages, AnswersOnKeptConnectionsWithoutWaitingToGatherBytes)
{
    auto client = served.client();
    // The connection must still be open when the descriptors are searched. Without keep-alive it
    // could be closed after the answer, and there would be no accepted socket to look at.
    client.set_keep_alive(true);
    ASSERT_TRUE(client.Get("/"));
    int accepted = 0;
    // Tries descriptor numbers blindly. For one that is closed or is no socket, getsockname fails
    // and the loop goes on.
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in own{};
        sockaddr_in peer{};
        socklen_t own_size = sizeof own;
        socklen_t peer_size = sizeof peer;
        // Three sockets of the connection's making are told apart here. The client's end has
        // another port of its own, and the listening socket has the server's port but no peer, so
        // getpeername fails on it. What remains is the accepted one.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &own_size) != 0 || own.sin_family != AF_INET ||
            ntohs(own.sin_port) != served.port ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
            continue;
        }
        ++accepted;
        int nodelay = 0;
        socklen_t size = sizeof nodelay;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size), 0);
        EXPECT_NE(nodelay, 0) << "the server's socket " << fd << " gathers small writes";
    }
    // Without this count the test would also pass if the search had found no socket and so checked
    // nothing.
    EXPECT_EQ(accepted, 1) << "the kept connection";
}

// Served::settings names no printer. The page then offers no form, and the path itself is unknown:
// a 404, not the 403 that a wrong form token gets when there is a printer.
TEST_F(BoxPages, HasNoReprintWithoutAPrinter)
{
    auto client = served.client();
    const auto page = client.Get("/disk/1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("reprint"), std::string::npos);
    const auto post = client.Post("/disk/1/reprint", "csrf=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 404);
}

TEST_F(BoxPages, RefusesARequestPastItsBounds)
{
    auto client = served.client();
    const auto long_line = client.Get(("/?q=" + std::string(10000, 'A')).c_str());
    ASSERT_TRUE(long_line);
    // The long search is refused for its length with 414, before it could be answered as a search.
    EXPECT_EQ(long_line->status, 414);
    const auto long_header = client.Get("/", {{"X-Filler", std::string(10000, 'a')}});
    ASSERT_TRUE(long_header);
    // Just asks for an error, as the exact status for an overlong header is left open here.
    EXPECT_GE(long_header->status, 400);
    const auto post =
        client.Post("/login", std::string(std::size_t{64} * 1024, 'x'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 413);
}

TEST(BoxToken, EveryRequestCarriesItAndTheSignInSetsTheCookie)
{
    const Catalogue catalogue;
    // The space in the token is deliberate: a form sends it as "+", so signing in works only if
    // the server decodes the field before comparing.
    const Served served(catalogue.path(), "sesame 42");
    auto client = served.client();
    const auto refused = client.Get("/disk/1");
    ASSERT_TRUE(refused);
    // A page that is asked for leads to the sign-in form with 303, while the POST further down
    // gets a plain 401.
    EXPECT_EQ(refused->status, 303);
    EXPECT_EQ(refused->get_header_value("Location"), "/login");
    const auto export_refused = client.Get("/export.csv");
    ASSERT_TRUE(export_refused);
    EXPECT_EQ(export_refused->status, 303);
    EXPECT_EQ(export_refused->body.find("DBASE"), std::string::npos);
    const auto posted = client.Post("/disk/1/reprint", "csrf=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 401);
    const auto login = client.Get("/login");
    ASSERT_TRUE(login);
    EXPECT_NE(login->body.find("<label for=\"token\">"), std::string::npos);
    // The beginning of the right token, so a comparison that stopped at the shorter length would
    // let it through.
    const auto wrong = client.Post("/login", "token=sesame", "application/x-www-form-urlencoded");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));
    const auto right = client.Post("/login", "token=sesame+42", "application/x-www-form-urlencoded");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 303);
    const std::string cookie = right->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.find("sesame"), std::string::npos) << "the cookie holds the server's word, not the token";
    // Keeps the name=value part before the first semicolon, which is what a browser sends back.
    // The client stores no cookies, so each request below states its own.
    const std::string pair = cookie.substr(0, cookie.find(';'));
    const auto signed_in = client.Get("/disk/1", {{"Cookie", pair}});
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(signed_in->status, 200);
    // The word with its last digit changed (to another digit whatever it was).
    const std::string forged_pair = pair.substr(0, pair.size() - 1) + (pair.back() == '0' ? "1" : "0");
    const auto forged = client.Get("/disk/1", {{"Cookie", forged_pair}});
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 303);
    // The second way in, for programs: the token itself in a header, with no cookie and no sign-in
    // before it.
    const auto bearer = client.Get("/", {{"Authorization", "Bearer sesame 42"}});
    ASSERT_TRUE(bearer);
    EXPECT_EQ(bearer->status, 200);
}

// The built tagbox serving on a free port, its address line read.
class ServingProgram {
public:
    // Starts the program with its standard output on a pipe and waits for the first line, which it
    // prints with the address it listens on. On return the port is known, or is 0 with a failure
    // recorded. Callers assert on the port, since a constructor cannot end the test.
    explicit ServingProgram(const std::vector<std::string>& words)
    {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        output = host::UniqueFd(ends[0]);
        // This process's copy of the writing end, held by an owner so that it is closed on every
        // way out.
        host::UniqueFd writing(ends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        const fs::path program = test_kit::built_program("tagbox");
        host::SpawnArguments arguments(program, words);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.argv(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        child = host::ChildProcess(pid);
        // Has to happen before the reading: while this process keeps a writing end open, a child
        // that died without a word would never give an end of file, and the loop below would wait
        // forever.
        writing.reset();
        std::string line;
        char c = 0;
        // Byte by byte up to the newline, so nothing printed after the address line is taken from
        // the pipe. An end of file or an error ends the loop too, with whatever had come by then.
        while (::read(output.get(), &c, 1) == 1 && c != '\n') {
            line += c;
        }
        const std::regex address(R"(http://127\.0\.0\.1:([0-9]+)/$)");
        std::smatch match;
        if (std::regex_search(line, match, address)) {
            port = std::stoi(match[1]);
        }
        EXPECT_NE(port, 0) << line;
    }

    // Stays open as long as the object lives. A pipe without a reader would fail the program's
    // next write to its standard output.
    host::UniqueFd output;
    host::ChildProcess child;
    int port = 0;
};

// The folder of the browser steps (tests/browser, run by the ctest
// browser.pages, which installs their driver there), or none.
std::optional<fs::path> browser_folder()
{
    const char* folder = std::getenv("TAGSCR_BROWSER_TEST");
    // An unset variable means the test was not started by browser.pages, and the caller skips
    // itself.
    return folder == nullptr ? std::nullopt : std::optional<fs::path>(folder);
}

// Runs one step's script in the browser against `address`; what it said,
// ending "status N".
std::string browser_step(const fs::path& folder, const std::string& script, const std::string& address)
{
    const fs::path screenshots = folder / "screenshots";
    // shell_output hands back text, so the exit status is printed as the last line for callers to
    // check. 2>&1 puts node's error messages into the same text, to be shown when a step fails. If
    // the cd fails, node does not run and the status is the cd's.
    return test_kit::shell_output("cd " + test_kit::shell_quoted(folder.string()) + " && node " +
                                  test_kit::shell_quoted((folder / script).string()) + " " +
                                  test_kit::shell_quoted(address) + " " + test_kit::shell_quoted(screenshots.string()) +
                                  " 2>&1; echo status $?");
}

void expect_screenshots(const fs::path& folder, const std::vector<std::string>& names)
{
    for (const auto& name : names) {
        EXPECT_TRUE(fs::exists(folder / "screenshots" / (name + ".png"))) << name;
    }
}

// The pages in Debian's chromium, driven by tests/browser/browse_pages.mjs.
TEST(BrowserPages, SearchFollowToTheDiskPageThroughAndSort)
{
    const auto folder = browser_folder();
    if (!folder) {
        GTEST_SKIP() << "run by the ctest browser.pages";
    }
    const Catalogue catalogue;
    const Served served(catalogue.path(), std::nullopt);
    const std::string said =
        browser_step(*folder, "browse_pages.mjs", "http://127.0.0.1:" + std::to_string(served.port) + "/");
    // Checks the end of the text, so a script may print what it likes before its status.
    EXPECT_TRUE(said.ends_with("status 0\n")) << said;
    expect_screenshots(*folder, {"home", "results", "results-page-2", "results-by-size", "disk"});
}

// A box opened from the home page and the copies' pages, in Debian's
// chromium (tests/browser/boxes_and_copies.mjs).
TEST(BrowserPages, OpenABoxFromTheHomePageAndTheCopies)
{
    const auto folder = browser_folder();
    if (!folder) {
        GTEST_SKIP() << "run by the ctest browser.pages";
    }
    const PlacedCatalogue catalogue;
    const Served served(catalogue.path(), std::nullopt);
    const std::string said =
        browser_step(*folder, "boxes_and_copies.mjs", "http://127.0.0.1:" + std::to_string(served.port) + "/");
    EXPECT_TRUE(said.ends_with("status 0\n")) << said;
    expect_screenshots(*folder, {"box", "dups", "shared-files"});
}

// The filter of the exported page (tests/browser/filter_export.mjs), the
// page opened from the file tagbox wrote.
TEST(BrowserPages, TheExportedPagesFilterHidesTheRowsAndShowsThemAgain)
{
    const auto folder = browser_folder();
    if (!folder) {
        GTEST_SKIP() << "run by the ctest browser.pages";
    }
    const Catalogue catalogue;
    const auto page = catalogue.folder / "box.html";
    // Runs the export in this process and checks its status first, so a failed export is reported
    // with tagbox's own message and not as a browser error.
    const auto ran = box_fixtures::run_tagbox({catalogue.path(), "export", "--format", "html", "-o", page.string()});
    ASSERT_EQ(ran.status, 0) << ran.err;
    // Opened as a local file with no server running, so the filter has to work from what the page
    // itself holds.
    const std::string said = browser_step(*folder, "filter_export.mjs", "file://" + page.string());
    EXPECT_TRUE(said.ends_with("status 0\n")) << said;
    expect_screenshots(*folder, {"export", "export-filtered", "export-cleared"});
}

// A label printed again from its disk page (tests/browser/reprint_label.mjs)
// by the built tagbox serving with a PDF target: the file appears and holds
// the label's text.
TEST(BrowserPages, TheDiskPagesReprintPrintsTheLabelToAPicture)
{
    const auto folder = browser_folder();
    if (!folder) {
        GTEST_SKIP() << "run by the ctest browser.pages";
    }
    const Catalogue catalogue;
    const auto target = catalogue.folder / "again.pdf";
    ServingProgram serving({catalogue.path(), "serve", "--listen", "127.0.0.1:0", "--printer", target.string()});
    // A server that did not start leaves port 0, and the browser step would then only fail later
    // and less clearly.
    ASSERT_NE(serving.port, 0);
    const std::string said =
        browser_step(*folder, "reprint_label.mjs", "http://127.0.0.1:" + std::to_string(serving.port) + "/");
    EXPECT_TRUE(said.ends_with("status 0\n")) << said;
    expect_screenshots(*folder, {"disk-with-reprint", "reprinted"});
    ASSERT_TRUE(fs::exists(target));
    // The "-" sends the extracted text to standard output. The words are looked for as text, so a
    // label drawn into the PDF merely as an image would fail.
    const std::string text = test_kit::shell_output("pdftotext " + test_kit::shell_quoted(target.string()) + " -");
    EXPECT_NE(text.find("TOOLS"), std::string::npos) << text;
    EXPECT_NE(text.find("Jane Owner"), std::string::npos) << text;
    ASSERT_EQ(::kill(serving.child.pid(), SIGTERM), 0);
    EXPECT_EQ(serving.child.wait_for(std::chrono::seconds(5)), host::ChildEnd::succeeded);
}

using box_fixtures::Ran;
using box_fixtures::run_tagbox;

TEST(BoxServe, RefusesAnOpenAddressWithoutAToken)
{
    const Catalogue catalogue;
    struct Case {
        std::vector<std::string> words;
        std::string err;
    };
    const auto token_file = catalogue.folder / "empty.token";
    // A file with nothing but a newline: it exists and can be read, yet must count as holding no
    // token.
    std::ofstream(token_file).put('\n');
    const std::vector<Case> cases{
        {{"--listen", "0.0.0.0:0"},
         "tagbox: serve on 0.0.0.0:0 is open to other hosts: give --token FILE, the token every browser must show\n"},
        {{"--listen", "[::]:0"},
         "tagbox: serve on [::]:0 is open to other hosts: give --token FILE, the token every browser must show\n"},
        {{"--listen", "localhost"}, "tagbox: --listen wants ADDR:PORT (127.0.0.1:8080, [::1]:8080), not 'localhost'\n"},
        {{"--listen", "127.0.0.1:99999"},
         "tagbox: --listen wants ADDR:PORT (127.0.0.1:8080, [::1]:8080), not '127.0.0.1:99999'\n"},
        {{"--listen", "127.0.0.1:0", "--token", token_file.string()},
         "tagbox: " + token_file.string() + ": holds no token\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{catalogue.path(), "serve"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // tagbox runs in this process, so a command line that was accepted by mistake would start
        // serving and not come back from here.
        const auto ran = run_tagbox(words);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(ran.out, "");
    }
}

TEST(BoxServe, ReprintsTheLabelBytesOnlyWithTheFormsTokenAndEndsOnSigterm)
{
    const Catalogue catalogue;
    const auto target = catalogue.folder / "again.prn";
    // Run as a program of its own because the test needs a printer setting, which Served does not
    // give, and a process it can send a signal to.
    ServingProgram serving({catalogue.path(), "serve", "--listen", "127.0.0.1:0", "--printer", target.string()});
    ASSERT_NE(serving.port, 0);
    httplib::Client client("127.0.0.1", serving.port);
    client.set_read_timeout(10, 0);
    const auto page = client.Get("/disk/1");
    ASSERT_TRUE(page);
    std::smatch token;
    // The form token is 64 hex digits and is taken from the page, as a browser would. The match
    // keeps iterators into page->body, so page has to outlive the uses of token below.
    ASSERT_TRUE(std::regex_search(page->body, token, std::regex(R"re(name="csrf" value="([0-9a-f]{64})")re")))
        << page->body;
    // Three kinds of wrong form: no field, a field without a value, and a value of the right
    // length that is not the page's.
    for (const std::string& forged : std::vector<std::string>{"", "csrf=", "csrf=" + std::string(64, '0')}) {
        const auto refused = client.Post("/disk/1/reprint", forged, "application/x-www-form-urlencoded");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
    }
    // The refusals must come before any printing: the target would exist by now if one of them had
    // reached it.
    EXPECT_FALSE(fs::exists(target));
    const auto printed = client.Post("/disk/1/reprint", "csrf=" + token[1].str(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->status, 200) << printed->body;
    EXPECT_NE(printed->body.find("The label went to"), std::string::npos);
    std::ifstream kept(target, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(kept), {}};
    // The whole file is compared, so a byte added before or after the label, or a changed line
    // ending, fails as well.
    EXPECT_EQ(bytes, std::string(catalogue.label_bytes.begin(), catalogue.label_bytes.end()));
    // The token came from disk 1's page and has been used once, and is still good here. The 409 is
    // therefore about disk 2, which has no label bytes.
    const auto no_label = client.Post("/disk/2/reprint", "csrf=" + token[1].str(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(no_label);
    EXPECT_EQ(no_label->status, 409);

    ASSERT_EQ(::kill(serving.child.pid(), SIGTERM), 0);
    EXPECT_EQ(serving.child.wait_for(std::chrono::seconds(5)), host::ChildEnd::succeeded);
}

TEST(BoxServe, EndsOnSigintWithABrowserStillConnected)
{
    const Catalogue catalogue;
    ServingProgram serving({catalogue.path(), "serve", "--listen", "127.0.0.1:0"});
    ASSERT_NE(serving.port, 0);
    httplib::Client client("127.0.0.1", serving.port);
    client.set_keep_alive(true);
    // One answered request makes sure the connection is established, and it then stays open and
    // idle while the signal is sent.
    ASSERT_TRUE(client.Get("/"));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(serving.child.pid(), SIGINT), 0);
    EXPECT_EQ(serving.child.wait_for(std::chrono::seconds(5)), host::ChildEnd::succeeded);
    // The limit is below the five seconds of the wait, so an end that was held up by the idle
    // connection fails here even if it still came in time for the check above.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(4));
}

}  // namespace
