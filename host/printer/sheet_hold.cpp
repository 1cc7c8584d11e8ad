/*
 * Takes one exclusive flock per sheet key, on a file whose name is a hash of the key, and gathers
 * the open descriptors in a hold. The locks last as long as those descriptors or copies of them
 * stay open. A lock held elsewhere or a wrong kind of file ends the taking with a message, while
 * other failures just leave that key without a lock.
 */
#include "host/printer/sheet_hold.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "host/system/regular_file.hpp"
#include "machine/file_store.hpp"

namespace host {
namespace {

// FNV-1a, 64 bits: a stable key of the destination and the stock.
std::uint64_t key_hash(const SheetKey& key)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::string* part : {&key.destination, &key.stock}) {
        for (const char c : *part) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        // Without a mark between them, "ab" with "c" and "a" with "bc" would feed the same bytes
        // and share one lock file.
        hash = (hash ^ 0xffU) * 1099511628211ULL;  // between the parts
    }
    return hash;
}

// The process that holds the lock, as its file says.
std::string holder_of(int fd)
{
    // Reads without owning the lock, so the holder may not have written its pid yet; an empty text
    // then gives "another run". From "4242" and a newline, the cut at the first non-digit leaves
    // 4242.
    std::array<char, 32> text{};
    const ssize_t got = ::pread(fd, text.data(), text.size() - 1, 0);
    std::string pid(text.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    pid = pid.substr(0, pid.find_first_not_of("0123456789"));
    return pid.empty() ? "another run" : "process " + pid;
}

// What stands where a lock file should be.
std::string what_is(const std::filesystem::path& path)
{
    struct stat status {};
    // lstat looks at the link itself, where stat would describe its target.
    if (::lstat(path.c_str(), &status) != 0) {
        return "something else";
    }
    if (S_ISLNK(status.st_mode)) {
        return "a symbolic link";
    }
    if (S_ISDIR(status.st_mode)) {
        return "a folder";
    }
    return S_ISFIFO(status.st_mode) ? "a FIFO" : "a special file";
}

void write_holder(int fd)
{
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The pid only names the holder in a refusal: a lock file without it
    // still holds the sheets.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        return;
    }
}

}  // namespace

std::string sheet_lock_name(const SheetKey& key)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex(16, '0');
    std::uint64_t hash = key_hash(key);
    // Fills from the right, lowest four bits first, so a hash of 0x2f ends in "2f" behind fourteen
    // zeros.
    for (auto it = hex.rbegin(); it != hex.rend(); ++it, hash >>= 4U) {
        *it = digits[hash & 0xfU];
    }
    return ".LABELS.NXT." + hex + ".lock";
}

std::variant<SheetHold, std::string> SheetHold::take(const std::filesystem::path& folder,
                                                     const std::vector<SheetKey>& keys)
{
    SheetHold hold;
    for (const auto& key : keys) {
        const auto path = folder / sheet_lock_name(key);
        // O_CREAT without O_TRUNC leaves a present holder's pid readable for the refusal.
        auto opened = open_regular(path, O_RDWR | O_CREAT | O_NOFOLLOW);
        if (opened.error == EISDIR || opened.error == machine::not_a_regular_file) {
            return "the sheets " + key.stock + " of " + key.destination +
                   " cannot be held: " + path.filename().string() + " in this folder is " + what_is(path) +
                   ", not a file";
        }
        if (opened.error != 0) {
            continue;  // no lock file can be made here: LABELS.NXT will say why
        }
        UniqueFd lock = std::move(opened.fd);
        // LOCK_NB makes a second run fail at once instead of waiting. The keys must differ: flock
        // counts a second open of the same file as another holder, even within one process.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                return "the sheets " + key.stock + " of " + key.destination + " are in use by " +
                       holder_of(lock.get()) + " in this folder";
            }
            continue;
        }
        // Written only once the lock is ours, so a refused run never overwrites the holder's pid.
        write_holder(lock.get());
        hold.locks_.push_back(std::move(lock));
    }
    return hold;
}

// The numbers are only borrowed: the hold still owns the descriptors and must outlive their use.
std::vector<int> SheetHold::descriptors() const
{
    std::vector<int> fds;
    for (const auto& lock : locks_) {
        fds.push_back(lock.get());
    }
    return fds;
}

}  // namespace host
