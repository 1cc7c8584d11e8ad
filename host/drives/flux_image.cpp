/*
 * Tells the kind of a flux image from its first bytes. flux_format_of reads at most eight of them
 * and offers them to the recogniser in each row of a fixed table, where the first match wins. The
 * row also carries the function that opens that kind, which is left to the caller to call.
 */
#include "host/drives/flux_image.hpp"

#include <algorithm>
#include <array>

namespace host {
namespace {

constexpr std::size_t largest_signature = 8;

bool starts_with(std::span<const std::uint8_t> head, std::string_view signature)
{
    return head.size() >= signature.size() && std::equal(signature.begin(), signature.end(), head.begin());
}

bool is_hfe(std::span<const std::uint8_t> head)
{
    return starts_with(head, "HXCPICFE") || starts_with(head, "HXCHFEV3");
}

bool is_scp(std::span<const std::uint8_t> head)
{
    return starts_with(head, "SCP");
}

// A stream begins with an out-of-band block: stream information, index,
// stream end or KFInfo. A FAT disk begins with a jump, never with 0Dh.
bool is_kryoflux(std::span<const std::uint8_t> head)
{
    return head.size() >= 4 && head[0] == 0x0D && head[1] >= 0x01 && head[1] <= 0x04;
}

constexpr std::array flux_formats{
    FluxFormat{"HFE", is_hfe, open_hfe, true},
    FluxFormat{"SCP", is_scp, open_scp, true},
    FluxFormat{"KryoFlux stream", is_kryoflux, open_kryoflux, false},
};

}  // namespace

const FluxFormat* flux_format_of(SectorSource& file)
{
    std::array<std::uint8_t, largest_signature> bytes{};
    // A 3-byte file gives a 3-byte head, so the recognisers see no zeros that were never read.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), bytes.size()));
    const auto head = std::span(bytes).first(length);
    if (file.read(0, head) != machine::DeviceFault::none) {
        return nullptr;
    }
    const auto found = std::find_if(flux_formats.begin(), flux_formats.end(),
                                    [&](const FluxFormat& format) { return format.recognises(head); });
    // The row lives in a static table, so the pointer stays valid.
    return found == flux_formats.end() ? nullptr : &*found;
}

}  // namespace host
