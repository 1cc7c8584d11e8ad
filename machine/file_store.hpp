// Sequential files in the folder where the program was started (the DOS
// default drive). Failures come back as the host's error number (errno), or
// as the store's own refusal below; the console services turn them into
// numbered run-time errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace machine {

// The store's refusal of a name that is a FIFO, a device or a socket, which
// it never waits on. It comes where a host error number would (those are
// all positive).
inline constexpr int not_a_regular_file = -1;

struct ReadResult {
    std::size_t count = 0;  // 0 with error 0: end of the file
    int error = 0;
};

class InputFile {
public:
    virtual ~InputFile() = default;
    virtual ReadResult read(std::span<std::uint8_t> into) = 0;
};

struct Committed {
    int error = 0;
    // The old file was rewritten in its place, the rewrite failed and the old
    // bytes could not be put back either.
    bool old_file_lost = false;
};

// A file being written. Nothing replaces the named file until `commit`;
// dropping an uncommitted file leaves the old one as it was.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Returns 0, or the host error; a short write reports ENOSPC.
    virtual int write(std::span<const std::uint8_t> bytes) = 0;
    // Puts the new file in place of the old one, durably; a failure leaves
    // the old one as it was unless it says otherwise.
    virtual Committed commit() = 0;
};

template <typename File>
struct Opened {
    std::unique_ptr<File> file;  // null when `error` is set
    int error = 0;
};

class FileStore {
public:
    virtual ~FileStore() = default;
    virtual Opened<InputFile> open_input(std::string_view name) = 0;
    virtual Opened<OutputFile> open_output(std::string_view name) = 0;
};

}  // namespace machine
