// A new file made beside the file it is to replace, under a fresh name that
// nobody can guess (".NAME.new.PID.XXXXXX", PID the maker's process). It is created with O_EXCL and
// O_NOFOLLOW, so nothing that already lies there is ever opened: not a link
// planted in a shared folder, not a stale file of an earlier run. From the
// moment it exists the clean-up after signals knows it, and it is removed
// again unless it was put in place.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "host/system/unique_fd.hpp"

namespace host {

class TemporaryBeside {
public:
    // `error()` holds the host error when no file could be made.
    explicit TemporaryBeside(const std::filesystem::path& target);
    ~TemporaryBeside();
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] int fd() const { return fd_.get(); }

    // The permission bits, and owner and group as far as this user may give
    // them (a plain user cannot hand a file to someone else: that is let be).
    int take_mode(mode_t mode);
    void take_owner(uid_t owner, gid_t group);

    // Syncs the file, renames it over the target and syncs the folder.
    int put_in_place();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    UniqueFd fd_;
    int error_ = 0;
    int cleanup_slot_ = -1;
    bool placed_ = false;
};

// The mode a new file gets when `mode` is asked for: less the umask.
[[nodiscard]] mode_t mode_for_new_file(mode_t mode);

// Removes what runs that were killed left beside `target`: entries of the
// temporaries' names whose process is gone (or of the fixed name of earlier
// versions) that are plain files of this user. They are never opened; links,
// folders, other users' files and the temporaries of running processes stay
// as they are.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace host
