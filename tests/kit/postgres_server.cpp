/*
 * Runs a private PostgreSQL server in a temporary folder, reached only through a Unix socket
 * there. The first call of shared starts it: initdb fills the data folder, the server is forked,
 * and pg_isready is asked until it answers. Tests then make databases and run SQL through psql
 * commands, which take the administrator's password from PGPASSWORD, set for this process at the
 * start. stop and start_again may be used in turn on the same data; the destructor stops the
 * server and deletes the folder.
 */
#include "tests/kit/postgres_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/shell_quote.hpp"

namespace test_kit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* admin_role = "tagscr_admin";
constexpr const char* admin_password = "box-admin-secret";
// The PostgreSQL server refuses to run as root, so under root its programs run as this user and
// its files are handed over to it.
constexpr uid_t unprivileged_user = 65534;  // nobody
constexpr gid_t unprivileged_group = 65534;

// Made at first use, so its order against the statics of other files does not matter.
std::unique_ptr<PostgresServer>& shared_server()
{
    static std::unique_ptr<PostgresServer> server;
    return server;
}

void stop_shared_server()
{
    shared_server().reset();
}

// In a child: becomes the unprivileged user when run as root.
void drop_root()
{
    if (::geteuid() == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setgid(unprivileged_group) != 0 || ::setuid(unprivileged_user) != 0) {
            ::_exit(126);
        }
    }
}

// Without root there is nothing to hand over, as the server runs as the same user that made the
// files.
bool hand_over(const fs::path& path)
{
    return ::geteuid() != 0 || ::chown(path.c_str(), unprivileged_user, unprivileged_group) == 0;
}

// Runs a program of the server's as its user, its output in `log`; its exit status.
int run_as_server_user(const std::vector<std::string>& argv, const fs::path& log)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened before root is dropped, so that the log can be written whoever owns it.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        drop_root();
        std::vector<char*> args;
        for (const auto& arg : argv) {
            // execv wants pointers to non-const characters but does not change them; the strings
            // in `argv` outlive the call.
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal gives -1; 126 means that root could not be dropped and 127 that
    // the program did not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

fs::path PostgresServer::programs()
{
    std::vector<fs::path> found;
    // With an error code, a missing folder gives an empty loop instead of an exception.
    std::error_code none;
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", none)) {
        if (::access((version.path() / "bin" / "postgres").c_str(), X_OK) == 0 &&
            ::access((version.path() / "bin" / "initdb").c_str(), X_OK) == 0) {
            found.push_back(version.path() / "bin");
        }
    }
    // The last folder in path order wins, so 16 is taken before 15.
    std::sort(found.begin(), found.end());
    return found.empty() ? fs::path() : found.back();
}

PostgresServer* PostgresServer::shared(std::string& why_not)
{
    // Both outlast the call: a failed start is not tried again, and later calls get the same
    // reason.
    static std::string refusal;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<PostgresServer> server(new PostgresServer());
        if (server->start(refusal)) {
            shared_server() = std::move(server);
            // Registered after shared_server has made its static, so at exit the handler runs
            // before that static is destroyed.
            std::atexit(stop_shared_server);
        }
    }
    why_not = refusal;
    return shared_server().get();
}

bool PostgresServer::start(std::string& why_not)
{
    bin_ = programs();
    if (bin_.empty()) {
        why_not = "PostgreSQL's server is not installed (Debian package postgresql)";
        return false;
    }
    // mkdtemp writes the chosen name over the X's, so the string must be writable.
    std::string pattern = (fs::temp_directory_path() / "tagscr-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        why_not = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    root_ = pattern;
    socket_folder_ = root_ / "run";
    // mkdtemp leaves the folder open to its owner only; when that is root, the server's user could
    // not get in.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Creates the log as a file before the loop, which hands over all three paths;
    // create_directory then leaves it alone and its error is ignored.
    std::ofstream(root_ / "server.log").flush();
    for (const auto& path : {root_ / "data", socket_folder_, root_ / "server.log"}) {
        std::error_code made;
        fs::create_directory(path, made);
        if (!hand_over(path)) {
            why_not = "cannot hand " + path.string() + " to the server's user: " + std::strerror(errno);
            return false;
        }
    }
    ::setenv("PGPASSWORD", admin_password, 1);
    // The order matters: the server can only start on a data folder that initdb has filled.
    return init_cluster(why_not) && launch(why_not);
}

bool PostgresServer::init_cluster(std::string& why_not)
{
    const fs::path password_file = root_ / "password";
    // The temporary stream closes at the end of this statement, so the password is on disk before
    // initdb reads it.
    std::ofstream(password_file) << admin_password << "\n";
    if (!hand_over(password_file)) {
        why_not = "cannot hand the password file to the server's user";
        return false;
    }
    // Password login is asked for on the socket as well. Skipping the sync saves time, and the
    // data is thrown away anyway.
    const int status = run_as_server_user(
        {(bin_ / "initdb").string(), "-D", (root_ / "data").string(), "-U", admin_role,
         "--pwfile=" + password_file.string(), "-A", "scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"},
        root_ / "server.log");
    if (status != 0) {
        why_not = "initdb failed: " + file_bytes(root_ / "server.log");
        return false;
    }
    return true;
}

bool PostgresServer::launch(std::string& why_not)
{
    const std::string data = (root_ / "data").string();
    const std::string sockets = socket_folder_.string();
    const std::string log = (root_ / "server.log").string();
    const pid_t pid = ::fork();
    // The child becomes leader of its own process group, which stop needs to signal the group by
    // its negative number.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        drop_root();
        // An empty listen_addresses leaves only the Unix socket. The settings that are switched
        // off give up safety in a system crash for speed.
        const std::string postgres = (bin_ / "postgres").string();
        ::execl(postgres.c_str(), "postgres", "-D", data.c_str(), "-k", sockets.c_str(), "-c",
                "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off",
                "-c", "max_connections=60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        why_not = std::string("postgres cannot be started: ") + std::strerror(errno);
        return false;
    }
    pid_ = pid;
    return wait_until_ready(why_not);
}

bool PostgresServer::wait_until_ready(std::string& why_not)
{
    const std::string ready = shell_quoted((bin_ / "pg_isready").string()) + " -q -h " +
                              shell_quoted(socket_folder_.string()) + " -d postgres -U " + admin_role;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
        if (std::system(ready.c_str()) == 0) {
            return true;
        }
        // Notices a server that died early instead of waiting out the 30 seconds. It has been
        // reaped by then, so `pid_` is cleared to keep stop from signalling a number that may
        // belong to another process.
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why_not = "postgres ended at its start: " + file_bytes(root_ / "server.log");
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    // `pid_` stays set, so the destructor still ends a server that is merely slow.
    why_not = "postgres is not ready after 30 s: " + file_bytes(root_ / "server.log");
    return false;
}

bool PostgresServer::stop()
{
    // Nothing is running, so calling stop twice does no harm.
    if (pid_ <= 0) {
        return true;
    }
    ::kill(pid_, SIGINT);  // fast shutdown
    const auto until = std::chrono::steady_clock::now() + 20s;
    // waitpid gives 0 while the server still runs; once it has ended, the same call reaps it.
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        // After 20 seconds the group is killed, and the wait that follows cannot hang for long.
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    return true;
}

bool PostgresServer::start_again(std::string& why_not)
{
    // Uses the same data folder and socket, so databases and connection strings stay valid. Call
    // stop first, or `pid_` loses the running server.
    return launch(why_not);
}

PostgresServer::~PostgresServer()
{
    // The server must be gone before its files are.
    stop();
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

std::string PostgresServer::psql(const std::string& database) const
{
    // No personal psqlrc is read, rows come bare without headers, and an SQL error gives a failing
    // exit status, on which run_sql relies.
    return shell_quoted((bin_ / "psql").string()) + " -X -q -A -t -v ON_ERROR_STOP=1 -h " +
           shell_quoted(socket_folder_.string()) + " -U " + admin_role + " -d " + shell_quoted(database);
}

bool PostgresServer::run_sql(const std::string& database, const std::string& sql) const
{
    const std::string line =
        psql(database) + " -c " + shell_quoted(sql) + " >> " + shell_quoted((root_ / "psql.log").string()) + " 2>&1";
    return std::system(line.c_str()) == 0;
}

std::string PostgresServer::query(const std::string& database, const std::string& sql) const
{
    // Error messages are joined to the output, so a failed query returns its message as the
    // answer; the exit status is not looked at.
    const std::string line = psql(database) + " -c " + shell_quoted(sql) + " 2>&1";
    std::string answer;
    if (FILE* out = ::popen(line.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
            answer.append(buffer, got);
        }
        ::pclose(out);
    }
    // Only line ends at the very end go; several rows stay parted by theirs.
    while (!answer.empty() && answer.back() == '\n') {
        answer.pop_back();
    }
    return answer;
}

std::string PostgresServer::new_database(const std::string& name)
{
    // The process number and a counter keep names apart: "box" may become box_4321_1. The name
    // goes unquoted into the SQL, where capitals are folded, so it must be a plain lower-case
    // identifier to match the connection string.
    const std::string database = name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    if (!run_sql("postgres", "CREATE DATABASE " + database)) {
        return {};
    }
    return connection(database);
}

std::string PostgresServer::connection(const std::string& database, const std::string& user,
                                       const std::string& password) const
{
    // An empty user means the administrator. With no password given none is written, and libpq
    // falls back on PGPASSWORD. Values are not quoted, so they must hold no blanks.
    std::string words = "host=" + socket_folder_.string() + " dbname=" + database +
                        " user=" + (user.empty() ? std::string(admin_role) : user);
    return password.empty() ? words : words + " password=" + password;
}

}  // namespace test_kit
