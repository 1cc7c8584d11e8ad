/*
 * Runs mtools and runuser through the shell for images and rights, and makes system calls for
 * mounts and the FIFO. The classes for mounts and modes remember whether their change took effect,
 * and their destructors undo only that. Tests therefore ask the refusal functions or mounted()
 * before they rely on a piece. FifoPrinter alone has a thread, which shares the received text with
 * its callers under a mutex.
 */
#include "tests/kit/acceptance_desk.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/kit/shell_quote.hpp"
#include "tests/kit/tmux_session.hpp"

namespace test_kit {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> temporaries_of(const fs::path& folder, std::string_view name)
{
    // For "A.IMD" the prefix is ".A.IMD.", so ".A.IMD.x1" is found and "A.IMD" itself is not.
    const std::string prefix = "." + std::string(name) + ".";
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (auto entry_name = entry.path().filename().string(); entry_name.starts_with(prefix)) {
            found.push_back(std::move(entry_name));
        }
    }
    return found;
}

// ---- floppy images -------------------------------------------------------

bool mtools_available()
{
    return shell_succeeds("command -v mformat && command -v mcopy && command -v mdir");
}

// Stops at the first command that fails; the image then stays as far as it was made.
bool make_floppy(const fs::path& image, const std::string& format, const std::string& volume,
                 const std::vector<FloppyFile>& files)
{
    // The variable keeps mtools from adding long-name entries for names that differ from a DOS
    // name only in case. -C creates the image file.
    std::string command = "MTOOLS_NO_VFAT=1 mformat -C -i " + shell_quoted(image.string()) + " -f " + format;
    if (!volume.empty()) {
        command += " -v " + shell_quoted(volume);
    }
    if (!shell_succeeds(command + " ::")) {
        return false;
    }
    // One hidden file beside the image carries the content of each floppy file in turn. It is
    // removed before the result of the copy is looked at, so a failed copy leaves none behind.
    const fs::path source = image.parent_path() / (".floppy-source-" + image.filename().string());
    for (const auto& file : files) {
        write_bytes(source, file.content);
        const bool copied = shell_succeeds("MTOOLS_NO_VFAT=1 mcopy -i " + shell_quoted(image.string()) + " " +
                                           shell_quoted(source.string()) + " " + shell_quoted("::" + file.name));
        fs::remove(source);
        if (!copied) {
            return false;
        }
    }
    return true;
}

std::string bytes_free(const fs::path& image)
{
    const std::string listing =
        test_kit::shell_output("MTOOLS_NO_VFAT=1 mdir -i " + shell_quoted(image.string()) + " :: 2>/dev/null");
    // The match refers into `listing`, which must stay alive and unchanged while the match is
    // used.
    std::smatch match;
    static const std::regex free_line(R"(([0-9 ]+) bytes free)");
    if (!std::regex_search(listing, match, free_line)) {
        return {};
    }
    // mdir groups the digits with blanks: "1 457 664 bytes free" becomes "1457664". Without such a
    // line the result is empty.
    std::string digits;
    for (const char c : match[1].str()) {
        if (c != ' ') {
            digits += c;
        }
    }
    return digits;
}

// ---- mounts --------------------------------------------------------------

std::optional<std::string> mounting_refused()
{
    // The trial mount runs once per process, at the first call; later calls return the stored
    // answer.
    static const std::optional<std::string> answer = []() -> std::optional<std::string> {
        std::string pattern = (fs::temp_directory_path() / "tagscr-mount-XXXXXX").string();
        // mkdtemp writes the name it made into `pattern`, which the mount and the clean-up then
        // use.
        if (::mkdtemp(pattern.data()) == nullptr) {
            return std::string("no temporary folder to try a mount on");
        }
        std::optional<std::string> refusal;
        if (::mount("tmpfs", pattern.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0) {
            refusal = std::string("mounting a tmpfs is refused here (") + std::strerror(errno) +
                      "); it needs root with CAP_SYS_ADMIN";
        } else {
            ::umount2(pattern.c_str(), MNT_DETACH);
        }
        ::rmdir(pattern.c_str());
        return refusal;
    }();
    return answer;
}

TmpfsMount::TmpfsMount(fs::path folder, std::size_t kibibytes) : folder_(std::move(folder))
{
    // 64 kibibytes give "size=64k,mode=0755". The mode is that of the new file system's top
    // folder, which other users may enter but not write to.
    const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0755";
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TmpfsMount::~TmpfsMount()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

ReadOnlyBind::ReadOnlyBind(fs::path folder) : folder_(std::move(folder))
{
    // Read-only takes two steps, because Linux ignores MS_RDONLY when it makes a bind mount and
    // applies it on a remount. If the second step fails the bind is taken off again, so mounted()
    // is not true for a folder that stayed writable.
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return;
    }
    mounted_ = true;
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
}

ReadOnlyBind::~ReadOnlyBind()
{
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool ReadOnlyBind::make_writable()
{
    // The bind stays in place and `mounted_` stays true, so the destructor still takes it away.
    return mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) == 0;
}

fs::path fill_up(const fs::path& folder)
{
    const fs::path filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        // The path is returned even when the file could not be opened, so a caller can remove it
        // either way.
        return filler;
    }
    const std::array<char, 4096> block{};
    // Whole blocks first, then single bytes into the last page.
    for (std::size_t size : {block.size(), std::size_t{1}}) {
        // A short write counts as progress; the loop goes on until a write takes nothing or fails.
        while (::write(fd, block.data(), size) > 0) {
        }
    }
    ::close(fd);
    return filler;
}

// ---- the printer on a FIFO -------------------------------------------------

FifoPrinter::FifoPrinter(fs::path path) : path_(std::move(path))
{
    ::mkfifo(path_.c_str(), 0666);
    ::chmod(path_.c_str(), 0666);
}

FifoPrinter::~FifoPrinter()
{
    // The thread uses `fd_`, so it must have ended before the descriptor is closed. It is not
    // joinable if reading was never started.
    if (reader_.joinable()) {
        reader_.request_stop();
        reader_.join();
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    ::unlink(path_.c_str());
}

bool FifoPrinter::open_end()
{
    if (fd_ < 0) {
        // With both directions open, the call does not wait for another process at the other end.
        // O_NONBLOCK lets `jam` find the FIFO full instead of hanging there. The descriptor is
        // kept, so jamming and reading share it.
        fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    return fd_ >= 0;
}

bool FifoPrinter::jam()
{
    if (!open_end()) {
        return false;
    }
    const std::array<char, 4096> block{};
    // The single bytes use up room too small for a block, so that not even a one-byte write gets
    // through. The filling is zero bytes, which later appear at the start of what is received.
    for (std::size_t size : {block.size(), std::size_t{1}}) {
        while (::write(fd_, block.data(), size) > 0) {
        }
    }
    // EAGAIN means that the buffer is full; after another error the printer does not count as
    // jammed.
    return errno == EAGAIN;
}

void FifoPrinter::start_reading()
{
    // A second call finds the thread joinable and changes nothing.
    if (!open_end() || reader_.joinable()) {
        return;
    }
    reader_ = std::jthread([this](const std::stop_token& stop) { read_until_stopped(stop); });
}

void FifoPrinter::read_until_stopped(const std::stop_token& stop)
{
    std::array<char, 4096> buffer{};
    while (!stop.stop_requested()) {
        pollfd ready{fd_, POLLIN, 0};
        // The wait ends after 20 ms at the latest, so a stop request is noticed even when no bytes
        // come.
        if (::poll(&ready, 1, 20) <= 0) {
            continue;
        }
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            // The lock covers only the append, not the poll or the read, so callers are not held
            // up while the FIFO is idle.
            const std::lock_guard lock(mutex_);
            received_.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
}

std::string FifoPrinter::received()
{
    // The copy is made under the lock, so the caller's string does not change while bytes come in.
    const std::lock_guard lock(mutex_);
    return received_;
}

bool FifoPrinter::wait_for(std::string_view text, std::chrono::milliseconds time_out)
{
    const auto until = std::chrono::steady_clock::now() + time_out;
    // Looks at least once, even with a time-out of zero. The search covers everything received so
    // far, so text that came before the call counts, and so does text split over two reads.
    do {
        if (received().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// ---- an operator without rights ------------------------------------------

namespace {

constexpr const char* plain_user_name = "nobody";

bool am_root()
{
    return ::geteuid() == 0;
}

}  // namespace

std::optional<std::string> PlainUser::refused(const fs::path& program)
{
    if (!am_root()) {
        // The user of the tests is the operator; file modes must bind it.
        const fs::path probe = fs::temp_directory_path() / ("tagscr-mode-probe-" + std::to_string(::getpid()));
        write_bytes(probe, "x");
        ::chmod(probe.c_str(), 0);
        // A file with mode 0 that still opens shows that this user is exempt from file modes, and
        // the permission cases would prove nothing.
        const int fd = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(probe.c_str());
        return fd >= 0 ? std::optional<std::string>("file modes do not bind the user of the tests") : std::nullopt;
    }
    // The order gives the right reason: the runuser command below would also fail for want of the
    // user or of runuser itself.
    if (::getpwnam(plain_user_name) == nullptr) {
        return std::string("running as root, and there is no user '") + plain_user_name + "' to run the programs as";
    }
    if (!shell_succeeds("command -v runuser")) {
        return std::string("running as root, and runuser is not installed");
    }
    // Run as that user, the test also covers the folders on the way to the program.
    if (!shell_succeeds(std::string("runuser -u ") + plain_user_name + " -- test -x " +
                        shell_quoted(program.string()))) {
        return std::string("the user '") + plain_user_name + "' may not run " + program.string();
    }
    return std::nullopt;
}

PlainUser::PlainUser()
{
    // Without root the prefix stays empty and commands run as the user of the tests.
    if (!am_root()) {
        return;
    }
    if (const passwd* user = ::getpwnam(plain_user_name)) {
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        prefix_ = std::string("runuser -u ") + plain_user_name + " -- ";
    }
}

bool PlainUser::hand_over(const fs::path& path) const
{
    // With no other user to hand the path to, there is nothing to do and the answer is true.
    return !uid_ || ::chown(path.c_str(), *uid_, gid_) == 0;
}

void PlainUser::let_through(const fs::path& folder)
{
    using fs::perms;
    // Adds to the present mode and takes nothing away. Only this folder changes, so closed folders
    // above it still bar the way.
    fs::permissions(folder, perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
                    fs::perm_options::add);
}

ModeChange::ModeChange(fs::path path, fs::perms mode) : path_(std::move(path))
{
    std::error_code error;
    // The old mode has to be read before the change. If the change fails, `changed_` stays false
    // and nothing is put back later.
    old_ = fs::status(path_, error).permissions();
    fs::permissions(path_, mode, error);
    changed_ = !error;
}

ModeChange::~ModeChange()
{
    reset();
}

void ModeChange::reset()
{
    // Clearing the flag makes a second reset, or the destructor after a reset, do nothing.
    if (changed_) {
        std::error_code ignored;
        fs::permissions(path_, old_, ignored);
        changed_ = false;
    }
}

}  // namespace test_kit
