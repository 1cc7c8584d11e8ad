// Sequential files in the folder where the program was started (the DOS
// default drive). Failures come back as the host's error number (errno);
// the console services turn them into numbered run-time errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace machine {

struct ReadResult {
    std::size_t count = 0;  // 0 with error 0: end of the file
    int error = 0;
};

class InputFile {
public:
    virtual ~InputFile() = default;
    virtual ReadResult read(std::span<std::uint8_t> into) = 0;
};

// A file being written. Nothing replaces the named file until `commit`;
// dropping an uncommitted file leaves the old one as it was.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Returns 0, or the host error; a short write reports ENOSPC.
    virtual int write(std::span<const std::uint8_t> bytes) = 0;
    // Puts the new file in place of the old one, durably.
    virtual int commit() = 0;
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
