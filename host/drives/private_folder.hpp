// A folder of the program's own under the temporary folder ($TMPDIR, else
// /tmp), made empty and readable by its owner alone, and removed with all
// that it holds when it goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace host {

class PrivateFolder {
public:
    // "PREFIX-XXXXXX" in the temporary folder; made() tells whether it was.
    explicit PrivateFolder(std::string_view prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    [[nodiscard]] bool made() const { return !path_.empty(); }
    // The host error when it was not made.
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int error_ = 0;
};

}  // namespace host
