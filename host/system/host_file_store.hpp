// Files in a host folder. Only regular files are taken, and no open waits
// (a FIFO or a device of the name is refused at once).
//
// A file being written goes to a new hidden file beside the target and is
// renamed over it on commit, so a failed or killed write never destroys the
// file that was there. It behaves like the file it replaces: a link is
// written through (the new file goes beside the link's last target and the
// link stays), a file without write permission for its owner is read-only,
// the new file keeps the old one's permission bits, owner and group, and a
// file that may be written in a folder where no new file can be made is
// rewritten in its place.
#pragma once

#include <filesystem>

#include "machine/file_store.hpp"

namespace host {

class HostFileStore final : public machine::FileStore {
public:
    explicit HostFileStore(std::filesystem::path folder);
    machine::Opened<machine::InputFile> open_input(std::string_view name) override;
    machine::Opened<machine::OutputFile> open_output(std::string_view name) override;

private:
    std::filesystem::path folder_;
};

}  // namespace host
