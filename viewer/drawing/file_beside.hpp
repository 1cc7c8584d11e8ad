// A file written under a fresh temporary name beside its own and renamed
// into place once it is complete, so that no reader ever sees half of it. A
// file that is not completed is removed, also when a signal ends the
// program; what lies at the name already (a planted link) is never opened.
// A regular file it replaces keeps its permission bits (and its owner and
// group where this user may give them).
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/system/temporary_beside.hpp"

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
    // The problem of a write that failed, if one did.
    [[nodiscard]] std::optional<std::string> failed_write() const;

private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    [[nodiscard]] std::string problem(int error) const;

    std::filesystem::path destination_;
    std::unique_ptr<host::TemporaryBeside> temporary_;
    std::unique_ptr<std::FILE, Close> file_;  // closed before the temporary goes
    int error_ = 0;
};

}  // namespace viewer
