// Feeds arbitrary bytes to the decoder of flux tracks: as flux times (16-bit
// numbers, the first byte choosing the tick and the revolutions), as bit
// cells, and as a KryoFlux stream; each track is read for its sectors. Any
// crash, sanitizer report or endless decoding is a fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/drives/flux_image.hpp"
#include "host/drives/flux_track.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint8_t control = data[0];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    host::TrackSignal flux;
    flux.tick_ns = 5.0 + (control & 0x0F) * 5.0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        flux.flux.push_back(static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]));
    }
    const std::size_t revolutions = (control >> 4) % 4 + 1U;
    for (std::size_t r = 0; r < revolutions; ++r) {
        flux.revolution_starts.push_back(flux.flux.size() * r / revolutions);
    }
    (void)host::read_track(flux);
    (void)host::read_track(flux, host::CellCoding::fm);

    host::TrackSignal cells;
    for (const std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            cells.cells.push_back(static_cast<std::uint8_t>((byte >> bit) & 1U));
        }
    }
    (void)host::read_track(cells);

    (void)host::read_track(host::parse_kryoflux_stream(bytes));
    return 0;
}
