// SHA-256 through Nettle (libnettle.so.8), loaded at the first digest so that
// a label run without a catalogue does not load it.
#pragma once

#include <nettle/sha2.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace box {

inline constexpr const char* nettle_file = "libnettle.so.8";

// A digest made in steps.
class Sha256 {
public:
    // Nothing when Nettle cannot be loaded.
    [[nodiscard]] static std::optional<Sha256> start();

    void add(std::span<const std::uint8_t> bytes);
    // The digest as 64 lower-case hex digits.
    [[nodiscard]] std::string finish();

private:
    Sha256() = default;
    struct sha256_ctx context_ {};
};

}  // namespace box
