// What tells copies of one disk image apart: the file's size and SHA-256.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace box {

struct FileFingerprint {
    std::uint64_t size = 0;
    std::string sha256;  // empty when Nettle is not there
};

// Nothing for a path that is not a regular file or cannot be read whole.
[[nodiscard]] std::optional<FileFingerprint> fingerprint_file(const std::filesystem::path& path);

}  // namespace box
