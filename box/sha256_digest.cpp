/*
 * Computes SHA-256 through function pointers taken from Nettle at run time: start() gives an
 * object only when the table is there, add() feeds its context run by run, and finish() writes the
 * result as hex.
 */
#include "box/sha256_digest.hpp"

#include <array>

#include "host/system/loaded_library.hpp"

namespace box {
namespace {

#define TAGSCR_NETTLE_FUNCTIONS(X) \
    X(init, nettle_sha256_init) X(update, nettle_sha256_update) X(digest, nettle_sha256_digest)
TAGSCR_FUNCTION_TABLE(Nettle, TAGSCR_NETTLE_FUNCTIONS)

const Nettle* nettle()
{
    static const host::LibraryFunctions<Nettle> functions(nettle_file);
    return functions.get();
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
    // The table needs no check here: with the constructor private, objects stem from start(),
    // which has made it.
    nettle()->update(&context_, bytes.size(), bytes.data());
}

std::string Sha256::finish()
{
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    nettle()->digest(&context_, digest.size(), digest.data());
    constexpr const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}  // namespace box
