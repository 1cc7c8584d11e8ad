// The file that `export -o OUT` writes. A regular file (or none) at OUT is
// written beside OUT and put in place only once the whole export is in it,
// so that an export that fails (a full disk, the file-size limit, a store
// error) leaves what lay at OUT as it was and nothing beside it; the new
// file keeps the old one's permission bits. A symbolic link is followed: the
// file goes beside its last target and the link stays. What is no regular
// file (a FIFO, a character device such as /dev/stdout's terminal or pipe) is
// written through as it is, as the shell's `>` writes it; it is never
// replaced. So is a regular file named through /proc's link to an open file
// (/dev/stdout of `>> LOG`), at its end.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "viewer/drawing/file_beside.hpp"

namespace tagbox {

class ExportFile {
public:
    explicit ExportFile(const std::filesystem::path& destination);
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    ~ExportFile();

    [[nodiscard]] std::ostream& stream() { return stream_; }
    // Why nothing can be written, once that is known.
    [[nodiscard]] std::optional<std::string> problem() const;
    // Renames the file into place (or ends the writes through); the
    // problem, if any. The file beside is removed instead when this is not
    // called.
    [[nodiscard]] std::optional<std::string> put_in_place();

private:
    // Hands every byte the stream takes to the file, unbuffered: the
    // file's own stdio buffer gathers them.
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(ExportFile& file) : file_(file) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;

    private:
        ExportFile& file_;
    };

    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    bool write(const char* bytes, std::size_t count);
    [[nodiscard]] std::string problem_text(int error) const;

    std::filesystem::path destination_;
    std::unique_ptr<viewer::FileBeside> beside_;  // for a regular file or none
    std::unique_ptr<std::FILE, Close> through_;   // for anything else
    int error_ = 0;                               // of the writes through
    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace tagbox
