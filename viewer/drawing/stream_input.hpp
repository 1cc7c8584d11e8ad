// The printer stream read a block at a time, from a file or from standard
// input, and read again from its start when the layout asks for it. What
// cannot be read twice (a pipe, a terminal, a FIFO) is first copied into a
// temporary file that has no name, so no stream is ever held in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "host/system/unique_fd.hpp"

namespace viewer {

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // The next block of the stream; empty at its end or when the reading
    // failed (see problem).
    [[nodiscard]] virtual std::span<const std::uint8_t> next() = 0;
    [[nodiscard]] virtual const std::optional<std::string>& problem() const = 0;
    // Back to the first byte.
    virtual void rewind() = 0;
};

// Bytes the caller holds.
class MemoryStream final : public StreamSource {
public:
    explicit MemoryStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t> next() override;
    [[nodiscard]] const std::optional<std::string>& problem() const override { return problem_; }
    void rewind() override { offset_ = 0; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    std::optional<std::string> problem_;
};

// A file read from a given offset on, up to its end as it is when each
// block is read: bytes appended while it is read are read too.
class FileStream final : public StreamSource {
public:
    FileStream(host::UniqueFd fd, std::string name, std::int64_t first_byte = 0);

    std::span<const std::uint8_t> next() override;
    [[nodiscard]] const std::optional<std::string>& problem() const override { return problem_; }
    void rewind() override;

private:
    host::UniqueFd fd_;
    std::string name_;
    std::int64_t first_byte_;
    std::int64_t offset_;
    std::vector<std::uint8_t> block_;
    std::optional<std::string> problem_;
};

// The stream of a file; or the problem that keeps it from being read.
[[nodiscard]] std::variant<std::unique_ptr<StreamSource>, std::string> open_stream_file(
    const std::filesystem::path& path);
// The stream of standard input, copied aside; or the problem.
[[nodiscard]] std::variant<std::unique_ptr<StreamSource>, std::string> open_stream(std::istream& input,
                                                                                   const std::string& name);

// An empty temporary file without a name, open for reading and writing;
// invalid when none can be made (errno says why).
[[nodiscard]] host::UniqueFd nameless_temporary_file();

}  // namespace viewer
