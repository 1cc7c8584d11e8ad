// Files held in memory, with host errors that a test can inject.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "machine/file_store.hpp"

namespace machine {

struct FileFaults {
    int open_input = 0;  // errno returned by open_input, 0 for none
    int open_output = 0;
    int read = 0;
    int write = 0;
    int commit = 0;
    bool commit_loses_old_file = false;  // the failed commit was a rewrite in place that lost the file
};

class MemoryFileStore final : public FileStore {
public:
    Opened<InputFile> open_input(std::string_view name) override;
    Opened<OutputFile> open_output(std::string_view name) override;

    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
    FileFaults faults;
};

}  // namespace machine
