// The file a name stands for once its symbolic links are followed, link by
// link as the host follows them: for writing a file aside and renaming it
// over the link's last target, so that the link stays.
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace host {

struct Resolved {
    std::filesystem::path path;  // the last link's target, which need not exist yet
    bool exists = false;
    struct stat info {};  // lstat of `path`, when it exists
    int error = 0;        // the host error (ELOOP past 40 links), 0 when found
    // Whether a link on the way was one of /proc's links to an open file
    // (/dev/stdout, /dev/fd/N): its target is a file another process has
    // open, which is to be written into, not replaced.
    bool open_file_link = false;
};

[[nodiscard]] Resolved follow_links(std::filesystem::path path);

}  // namespace host
