/*
 * Runs a private cupsd in a temporary folder, with queues that keep their jobs as files or fail in
 * a chosen way. shared() starts it once per process: start() writes the configuration, forks the
 * scheduler, waits until its socket answers and then points CUPS_SERVER at it. Queues are added by
 * lpadmin through run(), and what was printed is read back from the job folders that the keepfile
 * backend fills. The destructor stops the process group before it removes the folder, and an exit
 * handler sees that this happens for the shared server.
 */
#include "tests/kit/cups_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/shell_quote.hpp"

namespace test_kit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* cupsd_program = "/usr/sbin/cupsd";
constexpr const char* cups_programs = "/usr/lib/cups";  // the system's backends, filters and helpers

// Keeps each job in the folder its device URI names (keepfile:FOLDER), as
// job-NNNNNN by the job's number, and its title beside it as title-NNNNNN.
constexpr std::string_view keepfile_backend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'file keepfile "Unknown" "Jobs kept in files"'; exit 0; fi
folder=${DEVICE_URI#keepfile:}
name=$(printf 'job-%06d' "$1")
printf '%s' "$3" > "$folder/title-${name#job-}" || exit 1
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$folder/.$name" || exit 1
mv "$folder/.$name" "$folder/$name"
)sh";

// A printer that has run out of labels: it says so the way a backend does
// and fails the job.
constexpr std::string_view out_of_paper_backend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'file outofpaper "Unknown" "Out of paper"'; exit 0; fi
cat > /dev/null
echo 'STATE: +media-empty-error' >&2
echo 'ERROR: No labels left in the tractor' >&2
exit 1
)sh";

// A printer that is switched off.
constexpr std::string_view switched_off_backend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'file switchedoff "Unknown" "Switched off"'; exit 0; fi
echo 'ERROR: The printer is switched off' >&2
exit 1
)sh";

// A printer that takes PDF as it is: the job's document goes to the backend
// unfiltered. The page size is filled in.
constexpr std::string_view pdf_ppd_head = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KEEPPDF.PPD"
*Manufacturer: "Tagscriber Tests"
*Product: "(PDF Keeper)"
*ModelName: "PDF Keeper"
*ShortNickName: "PDF Keeper"
*NickName: "PDF Keeper"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
)ppd";

bool write_file(const fs::path& path, std::string_view text, fs::perms mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // The stream buffers, so a full disk may show only at the flush. The block closes the file
        // before its mode is changed.
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code failed;
    fs::permissions(path, mode, failed);
    return !failed;
}

// A socket file alone proves nothing, so this connects: that succeeds only once a process listens
// there. The connection is closed at once, nothing sent.
bool accepts_connections(const fs::path& socket_path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and one byte is held back, which keeps the path terminated. The
    // socket's path has to fit in sun_path.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::unique_ptr<CupsServer>& shared_server()
{
    static std::unique_ptr<CupsServer> server;
    return server;
}

void stop_shared_server()
{
    shared_server().reset();
}

}  // namespace

// Only the first call tries to start the scheduler. A refusal is remembered, so later calls return
// null with the same reason at once instead of waiting out the time limit again. After a good
// start why_not comes back empty.
CupsServer* CupsServer::shared(std::string& why_not)
{
    static std::string refusal;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // When the start fails, this object goes at the end of the block, and its destructor
        // clears away what start() had got to.
        std::unique_ptr<CupsServer> server(new CupsServer());
        if (server->start(refusal)) {
            shared_server() = std::move(server);
            // Registered after shared_server() has made its static pointer, so at exit the handler
            // runs before that pointer is destroyed.
            std::atexit(stop_shared_server);
        }
    }
    why_not = refusal;
    return shared_server().get();
}

bool CupsServer::installed()
{
    return ::access(cupsd_program, X_OK) == 0 && fs::is_directory(fs::path(cups_programs) / "daemon") &&
           std::system("command -v lpadmin >/dev/null 2>&1") == 0;
}

// Each step needs the one before it. On failure, root_ and pid_ keep what has been made so far,
// for the destructor to clean up.
bool CupsServer::start(std::string& why_not)
{
    if (!installed()) {
        why_not = "cupsd or lpadmin is not installed (Debian packages cups, cups-client)";
        return false;
    }
    // mkdtemp writes the name it chose over the X's, so the string must be writable and is the
    // folder's path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tagscr-cups-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        why_not = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    root_ = pattern;
    socket_ = root_ / "cups.sock";
    // The scheduler hands jobs to helpers that run as its user lp when it
    // runs as root: they must get through.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    if (!write_configuration()) {
        why_not = "cannot write the scheduler's configuration in " + root_.string();
        return false;
    }
    // Put together before the fork, so that the child has no memory to allocate: another thread
    // may have held the heap's lock when it was copied.
    const std::string conf = (root_ / "server" / "cupsd.conf").string();
    const std::string files = (root_ / "server" / "cups-files.conf").string();
    const std::string output = (root_ / "log" / "cupsd.out").string();
    // With -f cupsd stays in the foreground, so this pid remains the scheduler's own, as the later
    // waitpid and kill calls need. The parent-death signal is tied to the thread that forks, so
    // that thread should live as long as the server is wanted. When exec fails, the child ends
    // with 127 and wait_until_listening reports it as an early end.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A group of its own, to be stopped whole; ended with the tests
        // even when they are killed.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_RDONLY);
        // Takes the scheduler's own output, which wait_until_listening quotes when cupsd ends
        // early.
        const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execl(cupsd_program, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        why_not = std::string("cupsd cannot be started: ") + std::strerror(errno);
        return false;
    }
    // Stored before the wait, so that the destructor also stops a scheduler that never came to
    // listen.
    pid_ = pid;
    // CUPS_SERVER is set only after this succeeds; a failed start leaves the environment of the
    // test process as it was.
    if (!wait_until_listening(why_not)) {
        return false;
    }
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    return true;
}

bool CupsServer::write_configuration()
{
    for (const char* folder :
         {"server", "server/ppd", "bin", "bin/backend", "spool", "spool/tmp", "cache", "state", "log", "jobs"}) {
        std::error_code failed;
        fs::create_directories(root_ / folder, failed);
        if (failed) {
            return false;
        }
    }
    std::error_code linked;
    // The bin folder serves as ServerBin. Helpers and filters are the system's, reached through
    // links, while bin/backend is a real folder that holds just the test backends.
    fs::create_directory_symlink(fs::path(cups_programs) / "daemon", root_ / "bin" / "daemon", linked);
    fs::create_directory_symlink(fs::path(cups_programs) / "filter", root_ / "bin" / "filter", linked);
    const fs::path r = root_;
    // These paths lie under root_, so spool, cache, state and logs go with the folder when the
    // destructor removes it.
    const std::string files =
        "ServerRoot " + (r / "server").string() + "\nServerBin " + (r / "bin").string() + "\nRequestRoot " +
        (r / "spool").string() + "\nTempDir " + (r / "spool" / "tmp").string() + "\nCacheDir " +
        (r / "cache").string() + "\nStateDir " + (r / "state").string() + "\nAccessLog " +
        (r / "log" / "access_log").string() + "\nErrorLog " + (r / "log" / "error_log").string() + "\nPageLog " +
        (r / "log" / "page_log").string() + "\nPrintcap " + (r / "state" / "printcap").string() + "\nFileDevice Yes\n";
    // Anyone may do anything: the socket is in the test's own folder.
    const std::string server = "LogLevel info\nListen " + socket_.string() +
                               "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                               "  </Limit>\n</Policy>\n";
    // A backend run as root must be root's alone; one run as the user, the user's.
    return write_file(r / "server" / "cups-files.conf", files, fs::perms::owner_read | fs::perms::owner_write) &&
           write_file(r / "server" / "cupsd.conf", server, fs::perms::owner_read | fs::perms::owner_write) &&
           write_file(r / "bin" / "backend" / "keepfile", keepfile_backend, fs::perms::owner_all) &&
           write_file(r / "bin" / "backend" / "outofpaper", out_of_paper_backend, fs::perms::owner_all) &&
           write_file(r / "bin" / "backend" / "switchedoff", switched_off_backend, fs::perms::owner_all);
}

// Each round tries the socket first and then looks whether the child has ended, so a broken
// configuration is reported at once and not after 15 seconds.
bool CupsServer::wait_until_listening(std::string& why_not)
{
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < until) {
        if (accepts_connections(socket_)) {
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped and its number may be given to another process; -1 keeps
            // the destructor from signalling it.
            pid_ = -1;
            why_not = "cupsd ended at its start: " + file_bytes(root_ / "log" / "cupsd.out") + log();
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    why_not = "cupsd does not listen on " + socket_.string() + " after 15 s";
    return false;
}

// Asks the scheduler alone to end, so that it can shut down in order, and gives it 5 seconds
// before killing its whole group. A negative pid in kill means the group, which the child made for
// itself with setpgid.
CupsServer::~CupsServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + 5s;
        // Zero means the child still runs. Its pid ends the loop and has reaped it as well, so no
        // second wait is needed.
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        // Backends it started and left behind.
        ::kill(-pid_, SIGKILL);
    }
    // Removed only after the processes are gone, as they could still write here. The path is empty
    // when start() stopped before making the folder.
    if (!root_.empty()) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

std::string CupsServer::client_environment() const
{
    // The closing space lets the result stand directly before a command, as a shell assignment for
    // that command alone.
    return "CUPS_SERVER=" + shell_quoted(socket_.string()) + " ";
}

bool CupsServer::run(const std::string& command) const
{
    // Takes one simple command: in "a && b" the variable would reach only a and the redirection
    // only b. Output is appended, so commands.log keeps that of earlier commands too.
    const std::string line =
        client_environment() + command + " >> " + shell_quoted((root_ / "log" / "commands.log").string()) + " 2>&1";
    return std::system(line.c_str()) == 0;
}

fs::path CupsServer::job_folder(const std::string& queue) const
{
    return root_ / "jobs" / queue;
}

bool CupsServer::add_queue(const std::string& name, const std::string& device, const std::string& model)
{
    std::error_code failed;
    // Made before the queue exists, because the keepfile backend writes into the folder but does
    // not create it.
    fs::create_directories(job_folder(name), failed);
    // The model text may hold several options and is therefore not quoted. -E has to follow -p:
    // there it enables the queue and lets it accept jobs, while before -p it would ask for
    // encryption.
    return !failed && run("lpadmin -p " + shell_quoted(name) + " -v " + shell_quoted(device) + " " + model + " -E");
}

bool CupsServer::add_raw_queue(const std::string& name)
{
    // The folder travels in the device URI; the backend cuts off "keepfile:" and writes to the
    // rest, the same folder that kept_jobs reads.
    return add_queue(name, "keepfile:" + job_folder(name).string(), "-m raw");
}

bool CupsServer::add_pdf_queue(const std::string& name, const std::string& page_size)
{
    // One file per page size, such as pdf-keeper-A4.ppd, so that queues of different sizes do not
    // overwrite each other's. The size must be Letter or A4, the two that pdf_ppd_head defines.
    const fs::path ppd = root_ / ("pdf-keeper-" + page_size + ".ppd");
    const std::string defaults = "*DefaultPageSize: " + page_size + "\n*DefaultPageRegion: " + page_size +
                                 "\n*DefaultImageableArea: " + page_size + "\n*DefaultPaperDimension: " + page_size +
                                 "\n";
    return write_file(
               ppd, std::string(pdf_ppd_head) + defaults,
               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read) &&
           add_queue(name, "keepfile:" + job_folder(name).string(), "-P " + shell_quoted(ppd.string()));
}

bool CupsServer::add_out_of_paper_queue(const std::string& name)
{
    // The scheme of the URI selects the backend of that name in bin/backend; this backend does not
    // read the rest.
    return add_queue(name, "outofpaper:/", "-m raw");
}

bool CupsServer::add_switched_off_queue(const std::string& name)
{
    // With stop-printer the first failed job stops the queue, and the job stays in it for a later
    // attempt.
    return add_queue(name, "switchedoff:/", "-m raw -o printer-error-policy=stop-printer");
}

// A job shows up here only when complete, since the backend writes it under a name with a leading
// dot and then renames it. A queue without a folder gives an empty list.
std::vector<fs::path> CupsServer::kept_jobs(const std::string& queue) const
{
    std::vector<fs::path> jobs;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(job_folder(queue), failed)) {
        if (entry.path().filename().string().starts_with("job-")) {
            jobs.push_back(entry.path());
        }
    }
    // The numbers are padded to six digits, so order by name is order by job: job-000009 comes
    // before job-000010.
    std::sort(jobs.begin(), jobs.end());
    return jobs;
}

// The number links the two files: job-000012 has its title in title-000012. The backend writes the
// title before it renames the job, so a job from kept_jobs already has one.
std::string CupsServer::job_title(const fs::path& kept_job)
{
    std::string number = kept_job.filename().string();
    number.erase(0, std::string_view("job-").size());
    return file_bytes(kept_job.parent_path() / ("title-" + number));
}

// Counts the jobs kept since the queue was made, not since this call: to wait for a second job,
// ask for 2. More than count will do as well, and 0 returns at once.
bool CupsServer::wait_for_jobs(const std::string& queue, std::size_t count, std::chrono::milliseconds time_out) const
{
    const auto until = std::chrono::steady_clock::now() + time_out;
    while (kept_jobs(queue).size() < count) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The scheduler's error log from its start on, so text from earlier tests on the shared server is
// in it too.
std::string CupsServer::log() const
{
    return file_bytes(root_ / "log" / "error_log");
}

}  // namespace test_kit
