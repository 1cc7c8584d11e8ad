/*
 * Makes SHA-256 digests with three Nettle functions that are looked up at run time. The first call
 * of nettle() tries the library and keeps the outcome, found or not, for the life of the process.
 * Only start() tests that outcome; add() and finish() use the pointer unchecked, which holds
 * because the constructor is private and start() gives no object without the functions.
 */
#include "box/sha256_digest.hpp"

#include <array>

#include "host/system/loaded_library.hpp"

namespace box {
namespace {

struct Nettle {
    decltype(&::nettle_sha256_init) init;
    decltype(&::nettle_sha256_update) update;
    decltype(&::nettle_sha256_digest) digest;
};

std::optional<Nettle> load(const machine::LoadedLibrary& library)
{
    Nettle functions{};
    if (library.find("nettle_sha256_init", functions.init) && library.find("nettle_sha256_update", functions.update) &&
        library.find("nettle_sha256_digest", functions.digest)) {
        return functions;
    }
    return std::nullopt;
}

const Nettle* nettle()
{
    static const machine::LoadedLibrary library(nettle_file);
    static const std::optional<Nettle> functions = load(library);
    return functions ? &*functions : nullptr;
}

}  // namespace

std::optional<Sha256> Sha256::start()
{
    if (nettle() == nullptr) {
        return std::nullopt;
    }
    Sha256 digest;
    nettle()->init(&digest.context_);
    return digest;
}

void Sha256::add(std::span<const std::uint8_t> bytes)
{
    nettle()->update(&context_, bytes.size(), bytes.data());
}

std::string Sha256::finish()
{
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    nettle()->digest(&context_, digest.size(), digest.data());
    constexpr const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : digest) {
        // The high half of each byte goes first, so 0x3A becomes "3a".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}  // namespace box
