// KryoFlux streams: one file a track side, NAMEtt.s.raw. The stream is a run
// of flux codes (Flux1 0Eh-FFh, Flux2 00h-07h and a byte, Flux3 0Ch and two
// bytes, Ovl16 0Bh adding 65536 to the next, Nop1-3 08h-0Ah) with
// out-of-band blocks (0Dh, type, 16-bit size): stream information, index
// marks by stream position, the end of the stream, and KFInfo text that
// gives the sample clock ("sck=24027428.5714285").
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "host/drives/flux_image.hpp"
#include "host/drives/host_sector_source.hpp"
#include "host/system/regular_file.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

// The sample clock of the board, where the stream does not give its own:
// ((18432000 * 73) / 14) / 2 Hz.
constexpr double default_sample_clock = 18432000.0 * 73.0 / 14.0 / 2.0;
// 32 MiB; a longer stream is cut off here, not refused.
constexpr std::uint64_t largest_stream = std::uint64_t{32} << 20;
// Only this many bytes of an info block are searched for the clock.
constexpr std::size_t largest_info_text = 4096;

constexpr std::uint8_t nop1 = 0x08;
constexpr std::uint8_t nop3 = 0x0A;
constexpr std::uint8_t ovl16 = 0x0B;
constexpr std::uint8_t flux3 = 0x0C;
constexpr std::uint8_t first_flux1 = 0x0E;

constexpr std::uint8_t oob_index = 0x02;
constexpr std::uint8_t oob_stream_end = 0x03;
constexpr std::uint8_t oob_info = 0x04;
constexpr std::uint8_t oob_end_of_file = 0x0D;

// The sample clock that a KFInfo text names, if any.
std::optional<double> sample_clock_in(std::string_view text)
{
    const std::size_t at = text.find("sck=");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // Copied because strtod needs a terminating zero, which a string_view does not promise.
    const std::string number(text.substr(at + 4, 32));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // bounds also keep the later division by the clock away from zero.
    if (end == number.c_str() || !(value > 1e6 && value < 1e9)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<std::uint8_t>> read_stream_file(const fs::path& path)
{
    OpenedFd opened = open_regular(path, O_RDONLY);
    struct stat info {};
    if (!opened.fd.valid() || ::fstat(opened.fd.get(), &info) != 0 || info.st_size < 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // The source is made with the capped size, so the buffer sized from it below passes the
    // source's range check.
    HostSectorSource file(std::move(opened.fd), std::min(size, largest_stream), path.string());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    if (file.read(0, bytes) != machine::DeviceFault::none) {
        return std::nullopt;
    }
    return bytes;
}

// Each track is a file that is opened and parsed when track() asks for it, and nothing of it is
// kept, so asking twice reads twice. A place without a file and a file that cannot be read both
// give nullopt.
class KryoFluxSet final : public FluxContainer {
public:
    explicit KryoFluxSet(std::map<std::pair<unsigned, unsigned>, fs::path> files) : files_(std::move(files))
    {
        // The dimensions come from the highest numbers, not from the count of files: a lone file
        // for track 79, side 0 makes 80 cylinders and 1 head, with the gaps answered by nullopt.
        for (const auto& [place, path] : files_) {
            cylinders_ = std::max(cylinders_, place.first + 1);
            heads_ = std::max(heads_, place.second + 1);
        }
    }

    [[nodiscard]] unsigned cylinders() const override { return cylinders_; }
    [[nodiscard]] unsigned heads() const override { return heads_; }

    [[nodiscard]] std::optional<TrackSignal> track(unsigned cylinder, unsigned head) override
    {
        const auto found = files_.find({cylinder, head});
        if (found == files_.end()) {
            return std::nullopt;
        }
        const auto bytes = read_stream_file(found->second);
        if (!bytes) {
            return std::nullopt;
        }
        return parse_kryoflux_stream(*bytes);
    }

private:
    std::map<std::pair<unsigned, unsigned>, fs::path> files_;
    unsigned cylinders_ = 0;
    unsigned heads_ = 0;
};

// One stream that is not part of a set, read as track 0, side 0.
class LoneStream final : public FluxContainer {
public:
    explicit LoneStream(std::unique_ptr<SectorSource> file) : file_(std::move(file)) {}

    [[nodiscard]] unsigned cylinders() const override { return 1; }
    [[nodiscard]] unsigned heads() const override { return 1; }

    [[nodiscard]] std::optional<TrackSignal> track(unsigned cylinder, unsigned head) override
    {
        if (cylinder != 0 || head != 0) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(file_->size(), largest_stream)));
        if (file_->read(0, bytes) != machine::DeviceFault::none) {
            return std::nullopt;
        }
        return parse_kryoflux_stream(bytes);
    }

private:
    std::unique_ptr<SectorSource> file_;
};

// The files of the set `set` in the folder, by track and side.
std::map<std::pair<unsigned, unsigned>, fs::path> set_in(const fs::path& folder, const std::string& set)
{
    std::map<std::pair<unsigned, unsigned>, fs::path> files;
    std::error_code error;
    // A bare file name has an empty parent path, which stands for the current folder. A directory
    // error ends the loop with the files found so far, or none if the folder cannot be opened.
    for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const auto name = stream_file_name(entry->path().filename().string());
        if (name && name->set == set) {
            // emplace keeps the first file met for a place, so "a00.0.raw" and "a00.0.RAW" side by
            // side yield whichever the directory lists first.
            files.emplace(std::pair{name->track, name->head}, entry->path());
        }
    }
    return files;
}

}  // namespace

// The name is taken apart from its end, since the set's part may have any length, even none:
// "disk07.1.raw" has the stem "disk07.1" and gives set "disk", track 7, head 1.
std::optional<StreamFileName> stream_file_name(std::string_view name)
{
    // NAME, two digits of the track, a dot, the side, ".raw" in any case.
    constexpr std::string_view ending = ".raw";
    if (name.size() < 2 + 2 + ending.size()) {
        return std::nullopt;
    }
    std::string tail(name.substr(name.size() - ending.size()));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const std::string_view stem = name.substr(0, name.size() - ending.size());
    const auto digit = [&](std::size_t from_end) {
        return std::isdigit(static_cast<unsigned char>(stem[stem.size() - from_end])) != 0;
    };
    // The length test must come before the digit tests, which index up to four characters back
    // from the stem's end.
    if (tail != ending || stem.size() < 4 || !digit(1) || stem[stem.size() - 2] != '.' || !digit(3) || !digit(4)) {
        return std::nullopt;
    }
    StreamFileName file;
    file.set = std::string(stem.substr(0, stem.size() - 4));
    file.track = static_cast<unsigned>((stem[stem.size() - 4] - '0') * 10 + (stem[stem.size() - 3] - '0'));
    file.head = static_cast<unsigned>(stem.back() - '0');
    if (file.head > 1) {
        return std::nullopt;
    }
    return file;
}

// One pass gathers the flux values and the raw index positions; the two are matched only
// afterwards, when every flux position is known. A stream that breaks off inside a code or block
// keeps all flux read before it.
TrackSignal parse_kryoflux_stream(std::span<const std::uint8_t> stream)
{
    TrackSignal signal;
    double sample_clock = default_sample_clock;
    std::vector<std::uint32_t> positions;  // the stream position where each flux begins
    std::vector<std::uint32_t> index_positions;
    std::uint32_t position = 0;  // counts the bytes of flux codes, not of blocks
    std::uint32_t carried = 0;
    // The bytes 0Bh 00h 10h give one flux of 65536 + 16 = 65552 at position 1, the overflow byte
    // having moved position first; the next code is at 3. Past the limit values are dropped but
    // position still advances. Both vectors grow together, so an index into positions is also one
    // into signal.flux.
    const auto add_flux = [&](std::uint32_t value, std::uint32_t length) {
        if (signal.flux.size() < largest_track_flux) {
            positions.push_back(position);
            signal.flux.push_back(value + carried);
        }
        carried = 0;
        position += length;
    };
    std::size_t i = 0;
    bool ended = false;
    while (i < stream.size() && !ended) {
        const std::uint8_t code = stream[i];
        if (code >= first_flux1) {
            add_flux(code, 1);
            i += 1;
        } else if (code <= 0x07) {
            if (i + 1 >= stream.size()) {
                break;
            }
            // The code byte is itself the high part: 02h 34h gives 234h, or 564 ticks.
            add_flux((std::uint32_t{code} << 8) | stream[i + 1], 2);
            i += 2;
        } else if (code == flux3) {
            if (i + 2 >= stream.size()) {
                break;
            }
            // The high byte comes first here, while the sizes and index positions in blocks have
            // the low byte first.
            add_flux((std::uint32_t{stream[i + 1]} << 8) | stream[i + 2], 3);
            i += 3;
        } else if (code == ovl16) {
            carried += 0x10000;
            position += 1;
            i += 1;
        } else if (code >= nop1 && code <= nop3) {
            // 08h covers one byte and 0Ah three. The skipped bytes count in position, or later
            // index marks would land on the wrong flux. i may pass the end, which the loop
            // condition catches.
            const std::size_t length = code - nop1 + 1U;
            position += static_cast<std::uint32_t>(length);
            i += length;
        } else {  // 0Dh: a block out of band
            if (i + 1 >= stream.size()) {
                break;
            }
            const std::uint8_t type = stream[i + 1];
            // Tested before the size bytes are required, so this block ends the stream even when
            // nothing follows its type.
            if (type == oob_end_of_file) {
                break;
            }
            if (i + 3 >= stream.size()) {
                break;
            }
            const std::size_t size = stream[i + 2] | (std::size_t{stream[i + 3]} << 8);
            const std::size_t body = i + 4;
            // The check above ensures that body is at most stream.size(), so the subtraction
            // cannot wrap.
            if (size > stream.size() - body) {
                break;
            }
            const auto block = stream.subspan(body, size);
            if (type == oob_index && size >= 4) {
                index_positions.push_back(block[0] | (std::uint32_t{block[1]} << 8) | (std::uint32_t{block[2]} << 16) |
                                          (std::uint32_t{block[3]} << 24));
            } else if (type == oob_info) {
                const std::string text(block.begin(),
                                       block.begin() + static_cast<std::ptrdiff_t>(std::min(size, largest_info_text)));
                if (const auto clock = sample_clock_in(text)) {
                    // The last clock named wins and holds for the whole track, including flux read
                    // before it, as ticks are converted only after the loop.
                    sample_clock = *clock;
                }
            } else if (type == oob_stream_end) {
                ended = true;
            }
            i = body + size;
        }
    }
    signal.tick_ns = 1e9 / sample_clock;
    // A revolution begins at the first flux from the index mark's position.
    signal.revolution_starts.push_back(0);
    // In ascending order, each mark need only be compared with the last start taken.
    std::sort(index_positions.begin(), index_positions.end());
    for (const std::uint32_t index : index_positions) {
        // With flux at positions 0, 1 and 3, an index at 2 gives the third flux, at = 2.
        const auto at =
            static_cast<std::size_t>(std::lower_bound(positions.begin(), positions.end(), index) - positions.begin());
        // Keeps the starts strictly rising and within the flux: a repeated mark, one at the very
        // first flux, and one beyond the last flux add nothing.
        if (at > signal.revolution_starts.back() && at < signal.flux.size()) {
            signal.revolution_starts.push_back(at);
        }
    }
    return signal;
}

OpenedFlux open_kryoflux(std::unique_ptr<SectorSource> file, const std::filesystem::path& path)
{
    const auto name = stream_file_name(path.filename().string());
    if (!name) {
        return {std::make_unique<LoneStream>(std::move(file)), {}};
    }
    auto files = set_in(path.parent_path(), name->set);
    if (files.empty()) {
        return {std::make_unique<LoneStream>(std::move(file)), {}};
    }
    // The set opens its files by path, the one named here among them, so the source passed in is
    // not used and is released on return.
    return {std::make_unique<KryoFluxSet>(std::move(files)), {}};
}

OpenedFlux open_kryoflux_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::vector<std::string> sets;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (const auto name = stream_file_name(entry->path().filename().string())) {
            // A set is pushed once for each of its files; the repeats do no harm, as only the
            // smallest name is used.
            sets.push_back(name->set);
        }
    }
    if (sets.empty()) {
        return {nullptr, "no KryoFlux stream in the folder"};
    }
    // Taking the smallest name makes the choice among several sets independent of directory order.
    // The list is not empty here, so the result of min_element can be dereferenced.
    const std::string set = *std::min_element(sets.begin(), sets.end());
    return {std::make_unique<KryoFluxSet>(set_in(folder, set)), {}};
}

}  // namespace host
