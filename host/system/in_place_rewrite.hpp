// Rewriting a file in its own place, as DOS writes every file: for a file
// that may be written in a folder where no new file can be made beside it.
// The new bytes go over the old ones; when that fails, the old bytes are put
// back, and only when that fails too is the old file lost.
#pragma once

#include <cstdint>
#include <span>

#include "machine/file_store.hpp"

namespace host {

// The steps a rewrite takes on an open file; each returns 0 or the host error.
class RewritableFile {
public:
    virtual ~RewritableFile() = default;
    // Writes every byte or fails.
    virtual int write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual int resize(std::uint64_t size) = 0;
    virtual int sync() = 0;
};

// The host's file behind a descriptor opened for writing.
class RewritableHostFile final : public RewritableFile {
public:
    explicit RewritableHostFile(int fd) : fd_(fd) {}
    int write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    int resize(std::uint64_t size) override;
    int sync() override;

private:
    int fd_;
};

// Puts `new_bytes` where `old_bytes` are. The error is the rewrite's own,
// also when the old bytes could be put back.
machine::Committed rewrite_in_place(RewritableFile& file, std::span<const std::uint8_t> old_bytes,
                                    std::span<const std::uint8_t> new_bytes);

}  // namespace host
