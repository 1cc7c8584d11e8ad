/*
 * Sorts a path or an open descriptor by the mode that stat reports, with one mapping for both, so
 * the looks before and after opening agree on what each type means.
 */
#include "host/printer/printer_path_kind.hpp"

#include <sys/stat.h>

namespace host {
namespace {

PrinterPathKind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode)) {
        return PrinterPathKind::file;
    }
    if (S_ISCHR(mode) || S_ISFIFO(mode)) {
        return PrinterPathKind::device;
    }
    return PrinterPathKind::refused;
}

bool inside_device_folder(const std::filesystem::path& path)
{
    // Works on the text alone: "/tmp/../dev/lp0" becomes "/dev/lp0" and counts as inside, while
    // "/development/x" and a relative path do not.
    const auto normal = path.lexically_normal();
    auto part = normal.begin();
    return part != normal.end() && *part == "/" && ++part != normal.end() && *part == "dev";
}

}  // namespace

PrinterPathKind kind_of_path(const std::filesystem::path& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link counts as what it points to.
    if (::stat(path.c_str(), &info) == 0) {
        return kind_of_mode(info.st_mode);
    }
    // Any other failure to look is left for the open to report.
    return inside_device_folder(path) ? PrinterPathKind::refused : PrinterPathKind::file;
}

PrinterPathKind kind_of_open_file(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? kind_of_mode(info.st_mode) : PrinterPathKind::refused;
}

}  // namespace host
