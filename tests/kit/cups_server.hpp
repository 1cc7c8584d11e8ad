// A CUPS scheduler of the test's own: Debian's cupsd started in a fresh
// folder with its own configuration, spool, logs and backends, listening on
// a Unix socket there and nowhere else, so that no printing service of the
// machine is touched. Clients reach it through CUPS_SERVER, which the
// scheduler sets for this process and `client_environment` gives for the
// programs a test starts. One scheduler serves the whole test process and is
// stopped when it ends.
//
// Its printing queues go through the backend `keepfile`, which keeps each
// job it gets as a file in a folder of the queue's own, named by the job's
// number; two more backends play a printer out of paper and one switched off.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_kit {

class CupsServer {
public:
    // Whether Debian's cupsd and lpadmin are installed; without them the
    // CUPS tests are skipped.
    [[nodiscard]] static bool installed();
    // The scheduler of this process, started at the first call; nothing
    // when it cannot run here, with the reason in `why_not`.
    static CupsServer* shared(std::string& why_not);

    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;
    ~CupsServer();

    [[nodiscard]] const std::filesystem::path& socket() const { return socket_; }
    // "CUPS_SERVER='...' ", to put before a command.
    [[nodiscard]] std::string client_environment() const;

    // A queue made as the README tells for a dot-matrix printer:
    // `lpadmin -p NAME -v URI -m raw -E`, with the keepfile backend.
    bool add_raw_queue(const std::string& name);
    // A driver queue (a PPD) whose printer takes PDF and whose backend keeps
    // what it gets, as it came; its default media is `page_size` (Letter or A4).
    bool add_pdf_queue(const std::string& name, const std::string& page_size = "Letter");
    // A queue whose printer has run out of labels: its backend fails the
    // first job and reports media-empty, as the queue's state then tells.
    bool add_out_of_paper_queue(const std::string& name);
    // A queue whose printer is switched off: its backend fails the first
    // job, and CUPS stops the queue and holds the job.
    bool add_switched_off_queue(const std::string& name);
    // Runs a CUPS command (cupsreject, cupsdisable, lpadmin, ...) against
    // this scheduler; true when it succeeded.
    bool run(const std::string& command) const;

    // The jobs the queue's backend has kept so far, oldest first.
    [[nodiscard]] std::vector<std::filesystem::path> kept_jobs(const std::string& queue) const;
    // The title that a kept job had (its job-name, as lpstat lists it).
    [[nodiscard]] static std::string job_title(const std::filesystem::path& kept_job);
    // Waits until the queue's backend has kept `count` jobs.
    bool wait_for_jobs(const std::string& queue, std::size_t count,
                       std::chrono::milliseconds time_out = std::chrono::seconds(10)) const;
    // The scheduler's process, for a test that stops it for a while.
    [[nodiscard]] int pid() const { return pid_; }
    // The scheduler's error log, for messages.
    [[nodiscard]] std::string log() const;

private:
    CupsServer() = default;
    bool start(std::string& why_not);
    bool write_configuration();
    bool wait_until_listening(std::string& why_not);
    [[nodiscard]] std::filesystem::path job_folder(const std::string& queue) const;
    bool add_queue(const std::string& name, const std::string& device, const std::string& model);

    std::filesystem::path root_;
    std::filesystem::path socket_;
    int pid_ = -1;
};

}  // namespace test_kit
