// The file that `export -o OUT` writes: an output stream onto a file made
// beside OUT, put in place only once the whole export is in it, so that an
// export that fails (a full disk, the file-size limit, a store error)
// leaves what lay at OUT as it was and nothing beside it.
#pragma once

#include <filesystem>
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

    [[nodiscard]] std::ostream& stream() { return stream_; }
    // Why nothing can be written, once that is known.
    [[nodiscard]] std::optional<std::string> problem() const { return file_.failed_write(); }
    // Renames the file into place; the problem, if any. The file is removed
    // instead when this is not called.
    [[nodiscard]] std::optional<std::string> put_in_place();

private:
    // Hands every byte the stream takes to the file, unbuffered: the
    // file's own stdio buffer gathers them.
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(viewer::FileBeside& file) : file_(file) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;

    private:
        viewer::FileBeside& file_;
    };

    viewer::FileBeside file_;
    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace tagbox
