// Writing a whole buffer to a descriptor: short writes are continued and a
// write broken off by a signal is tried again.
#pragma once

#include <cstdint>
#include <span>

namespace host {

// Writes every byte of `bytes` at the descriptor's position. Returns 0, or
// the host error (a write that takes nothing counts as ENOSPC).
[[nodiscard]] int write_whole(int fd, std::span<const std::uint8_t> bytes);

// The same at `offset` of the file, leaving the descriptor's position.
[[nodiscard]] int write_whole_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset);

}  // namespace host
