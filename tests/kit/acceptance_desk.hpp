// What an operator has on the desk beside the terminal, for the acceptance
// tests: floppy images made with mtools, file systems mounted small or
// read-only, a printer on a FIFO that can jam, and a user without rights.
// Every piece undoes itself when it goes out of scope.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test_kit {

[[nodiscard]] std::string file_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);
// The entries of `folder` that a write of file `name` may leave: ".NAME.*".
[[nodiscard]] std::vector<std::string> temporaries_of(const std::filesystem::path& folder, std::string_view name);

// ---- floppy images -------------------------------------------------------

[[nodiscard]] bool mtools_available();

struct FloppyFile {
    std::string name;  // a DOS 8.3 name
    std::string content;
};

// Formats `image` (mformat -f `format`, "360" to "2880"), with a volume label
// unless `volume` is empty, and copies the files on in the order given.
[[nodiscard]] bool make_floppy(const std::filesystem::path& image, const std::string& format, const std::string& volume,
                               const std::vector<FloppyFile>& files);
// The bytes free of the image as mdir counts them, digits only.
[[nodiscard]] std::string bytes_free(const std::filesystem::path& image);

// ---- mounts --------------------------------------------------------------

// Why this process may not mount file systems, or nothing when it may.
[[nodiscard]] std::optional<std::string> mounting_refused();

// A small tmpfs over `folder`, which is hidden until the mount goes.
class TmpfsMount {
public:
    TmpfsMount(std::filesystem::path folder, std::size_t kibibytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// `folder` bound onto itself read-only, as a write-protected disk.
class ReadOnlyBind {
public:
    explicit ReadOnlyBind(std::filesystem::path folder);
    ~ReadOnlyBind();
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    // Slides the write-protect tab back: the same bind, writable.
    [[nodiscard]] bool make_writable();

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Writes a file into `folder` until its file system is full; returns the
// file, whose removal frees the space again.
std::filesystem::path fill_up(const std::filesystem::path& folder);

// ---- the printer on a FIFO -------------------------------------------------

// A FIFO standing in for a printer device. Nobody reads it until
// `start_reading`; `jam` makes it a printer that has stopped taking bytes.
class FifoPrinter {
public:
    explicit FifoPrinter(std::filesystem::path path);
    ~FifoPrinter();
    FifoPrinter(const FifoPrinter&) = delete;
    FifoPrinter& operator=(const FifoPrinter&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Opens the FIFO and fills its buffer without taking anything out, so
    // that the next writer waits.
    [[nodiscard]] bool jam();
    // Takes every byte from now on (first the ones of a jam).
    void start_reading();
    // What was taken, the bytes of a jam included.
    [[nodiscard]] std::string received();
    [[nodiscard]] bool wait_for(std::string_view text, std::chrono::milliseconds time_out);

private:
    bool open_end();
    void read_until_stopped(const std::stop_token& stop);

    std::filesystem::path path_;
    int fd_ = -1;  // opened for reading and writing, so it never sees an end
    std::mutex mutex_;
    std::string received_;
    std::jthread reader_;
};

// ---- an operator without rights ------------------------------------------

// Who runs the programs in the permission cases: as root the user nobody
// (the files of the test stay root's), else the user of the tests, whose
// own files are then made unreadable or read-only by their modes.
class PlainUser {
public:
    // Why the permission cases cannot run here, or nothing.
    [[nodiscard]] static std::optional<std::string> refused(const std::filesystem::path& program);
    PlainUser();

    // The prefix for a command that the operator runs.
    [[nodiscard]] const std::string& prefix() const { return prefix_; }
    // Makes `path` the operator's (a folder the program writes into).
    [[nodiscard]] bool hand_over(const std::filesystem::path& path) const;
    // Lets the operator through `folder` without giving it to the operator.
    static void let_through(const std::filesystem::path& folder);

private:
    std::string prefix_;
    std::optional<uid_t> uid_;
    gid_t gid_ = 0;
};

// Makes `path` inaccessible (mode 0) or read-only for the operator, and puts
// the mode back on reset or at the end.
class ModeChange {
public:
    ModeChange(std::filesystem::path path, std::filesystem::perms mode);
    ~ModeChange();
    ModeChange(const ModeChange&) = delete;
    ModeChange& operator=(const ModeChange&) = delete;
    void reset();

private:
    std::filesystem::path path_;
    std::filesystem::perms old_;
    bool changed_ = false;
};

}  // namespace test_kit
