// A small file read whole: only a regular file, opened as every state file
// is (open_regular: looked at before it is opened, so that a device is never
// opened, without waiting on a FIFO that may have taken its name meanwhile,
// looked at again on the opened descriptor), and no larger than the
// caller's bound (a file that grows while it is read is refused as well).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

struct BoundedText {
    std::optional<std::string> text;  // the whole file
    std::string problem;              // otherwise why not, as a few words ("not a regular file")
    int error = 0;                    // the host error, when one is why (ENOENT: not there)
};

[[nodiscard]] BoundedText read_bounded_file(const std::filesystem::path& file, std::size_t most);

// A bound as the refusal shows it: "1 MiB", "64 KiB", "100 bytes".
[[nodiscard]] std::string bound_text(std::size_t most);

}  // namespace host
