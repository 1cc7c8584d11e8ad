// A PostgreSQL server of the test's own: Debian's postgres with a cluster
// made by initdb in a fresh temporary folder, listening only on a Unix
// socket in that folder, so that no database service of the machine is
// touched. Run as root, the test process runs the server as the user
// nobody (postgres refuses root). Logins take a password (SCRAM), which the
// server sets in PGPASSWORD for this process and the programs it starts;
// one server serves the whole test process, each test a database of its
// own, and it is stopped when the process ends.
#pragma once

#include <filesystem>
#include <string>

namespace test_kit {

class PostgresServer {
public:
    // Where Debian's initdb and postgres are, or empty when not installed.
    [[nodiscard]] static std::filesystem::path programs();
    // The server of this process, started at the first call; nothing when
    // it cannot run here, with the reason in `why_not`.
    static PostgresServer* shared(std::string& why_not);

    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    ~PostgresServer();

    // A new, empty database; its libpq words ("host=... dbname=NAME ...").
    [[nodiscard]] std::string new_database(const std::string& name);
    // The words for `database` as the role `user` with `password` given in them.
    [[nodiscard]] std::string connection(const std::string& database, const std::string& user = "",
                                         const std::string& password = "") const;
    // Runs SQL as the administrator on `database`; true when it succeeded.
    bool run_sql(const std::string& database, const std::string& sql) const;
    // The first value an SQL query gives, as psql prints it.
    [[nodiscard]] std::string query(const std::string& database, const std::string& sql) const;

    // Stops the server (fast: sessions are ended) and starts it again.
    bool stop();
    bool start_again(std::string& why_not);

    [[nodiscard]] const std::filesystem::path& socket_folder() const { return socket_folder_; }

private:
    PostgresServer() = default;
    bool start(std::string& why_not);
    bool init_cluster(std::string& why_not);
    bool launch(std::string& why_not);
    bool wait_until_ready(std::string& why_not);
    [[nodiscard]] std::string psql(const std::string& database) const;

    std::filesystem::path bin_;
    std::filesystem::path root_;
    std::filesystem::path socket_folder_;
    int pid_ = -1;
    int databases_ = 0;
};

}  // namespace test_kit
