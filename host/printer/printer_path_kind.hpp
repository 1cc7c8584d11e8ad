// What a printer path names, looked at afresh whenever the port opens it, so
// that a printer switched on after the program started is found.
#pragma once

#include <filesystem>

namespace host {

enum class PrinterPathKind {
    file,     // a regular file, or a name not yet taken outside /dev: appended to
    device,   // a character device or a FIFO: written raw
    refused,  // a folder, a disk, a socket, or a name inside /dev that is not there
};

// Decides from the path before it is opened. A missing name inside /dev is a
// printer that is switched off or unplugged; creating a plain file there
// would hide the device when it comes back.
PrinterPathKind kind_of_path(const std::filesystem::path& path);

// Decides from what was actually opened.
PrinterPathKind kind_of_open_file(int fd);

}  // namespace host
