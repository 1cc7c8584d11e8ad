// A file written under a temporary name beside its own and renamed into
// place once it is complete, so that no reader ever sees half of it. A file
// that is not completed is removed, also when a signal ends the program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace viewer {

class FileBeside {
public:
    explicit FileBeside(std::filesystem::path destination);
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;
    ~FileBeside();

    // False once a write has failed; the first failure is kept for `commit`.
    bool write(const void* bytes, std::size_t count);
    // Closes the file and renames it into place; the problem, if any.
    [[nodiscard]] std::optional<std::string> commit();

private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    [[nodiscard]] std::string problem(int error) const;

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    std::unique_ptr<std::FILE, Close> file_;
    int error_ = 0;
    int cleanup_slot_ = -1;
    bool committed_ = false;
};

}  // namespace viewer
