// Files in a host folder. A file being written goes to a hidden file beside
// the target and is renamed over it on commit, so a failed or killed write
// never destroys the file that was there.
#pragma once

#include <filesystem>

#include "machine/file_store.hpp"

namespace machine {

class HostFileStore final : public FileStore {
public:
    explicit HostFileStore(std::filesystem::path folder);
    Opened<InputFile> open_input(std::string_view name) override;
    Opened<OutputFile> open_output(std::string_view name) override;

private:
    std::filesystem::path folder_;
};

}  // namespace machine
