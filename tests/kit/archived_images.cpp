/*
 * Makes archived images in two ways: convert_image and gzip_file hand the work to the installed
 * tools through the shell, while mark_imd_sector and squeezed_filler work on the bytes themselves.
 * To mark a sector, find_imd_record walks the image to the sector's record and the mark is then
 * put into a copy. The squeezed file is built from nothing, its header with put_word and its codes
 * with BitWriter. No state is kept between calls, and failure comes back as false or an empty
 * optional.
 */
#include "tests/kit/archived_images.hpp"

#include <cstdint>
#include <cstdlib>

#include "tests/kit/shell_quote.hpp"
#include "tests/kit/tmux_session.hpp"

namespace test_kit {
namespace {

constexpr char imd_header_end = 0x1A;

// Where one sector's record lies in an ImageDisk file.
struct ImdRecord {
    std::size_t at = 0;      // the record type byte
    std::size_t length = 0;  // type byte and data
};

// Nothing in the image tells where a sector lies, so the tracks are walked from the first, adding
// up record lengths. The first match wins. The record found may still run past the end of a
// truncated image; the caller has to check that.
std::optional<ImdRecord> find_imd_record(std::string_view imd, std::size_t cylinder, std::size_t head,
                                         std::size_t sector)
{
    std::size_t at = imd.find(imd_header_end);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    ++at;
    // Goes through unsigned char because a plain char may be signed, and a byte such as 0xE5 would
    // then not come out as 229.
    const auto byte = [&](std::size_t i) { return std::size_t{static_cast<unsigned char>(imd[i])}; };
    while (at + 5 <= imd.size()) {
        const std::size_t track_cylinder = byte(at + 1);
        const std::size_t track_head = byte(at + 2) & 0x3F;
        const bool cylinder_map = (byte(at + 2) & 0x80) != 0;
        const bool head_map = (byte(at + 2) & 0x40) != 0;
        const std::size_t count = byte(at + 3);
        // The size is a shift count: 0 gives 128 bytes, 2 gives 512.
        const std::size_t size = std::size_t{128} << byte(at + 4);
        const std::size_t numbers = at + 5;
        const std::size_t maps = 1 + (cylinder_map ? 1U : 0U) + (head_map ? 1U : 0U);
        // The sector numbers come first and the optional maps after them, each one byte per
        // sector: 9 sectors with both maps put the first record 27 bytes on. As the maps lie
        // before `at`, the loop's check on `at` also covers the read at numbers + i.
        at = numbers + count * maps;
        for (std::size_t i = 0; i < count && at < imd.size(); ++i) {
            const std::size_t type = byte(at);
            // Type 0 has no data, an odd type the whole sector, another even type one byte that
            // stands for it. For 512-byte sectors the records are 1, 513 and 2 bytes long.
            const std::size_t length = 1 + (type == 0 ? std::size_t{0} : type % 2 == 1 ? size : std::size_t{1});
            if (track_cylinder == cylinder && track_head == head && byte(numbers + i) == sector) {
                return ImdRecord{at, length};
            }
            at += length;
        }
    }
    return std::nullopt;
}

// The squeezed stream of squeezed_filler: a header (mark, checksum of the
// unpacked bytes, the file's name, the decoding tree) and Huffman codes,
// their bits from the lowest of each byte on. A leaf of the tree holds
// -(symbol + 1); symbol 256 ends the stream. A run is the byte, the repeat
// mark 90 and the run's length.
constexpr int squeeze_repeat = 0x90;
// One above the highest byte value, so that no data byte can be taken for the end.
constexpr int squeeze_end = 256;

// Packs codes without gaps, the first bit into bit 0. The codes 110, 0 and 10 of one run give
// 0x13, and the next run starts at bit 6 of that same byte. Bits left over in the last byte stay
// zero.
class BitWriter {
public:
    void code(std::string_view bits)
    {
        for (const char bit : bits) {
            if (used_ % 8 == 0) {
                bytes_.push_back('\0');
            }
            if (bit == '1') {
                bytes_.back() = static_cast<char>(bytes_.back() | (1 << (used_ % 8)));
            }
            ++used_;
        }
    }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t used_ = 0;
};

// Low byte first. Negative tree entries come out in two's complement: the leaf for 0x90 is -145,
// written as 6F FF.
void put_word(std::string& out, int value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

std::string squeezed_filler(std::size_t runs)
{
    constexpr int filler = 0xE5;
    constexpr int run_length = 255;
    const auto leaf = [](int symbol) { return -(symbol + 1); };
    // Codes: repeat mark 0, run length 10, filler 110, end 111.
    const int tree[3][2] = {{leaf(squeeze_repeat), 1}, {leaf(run_length), 2}, {leaf(filler), leaf(squeeze_end)}};
    std::string out;
    put_word(out, 0xFF76);
    // The sum is kept to 16 bits: one run gives 229 * 255 = 58395, two give 116790, stored as
    // 51254. The 64-bit factor keeps large run counts from overflowing an int.
    put_word(out, static_cast<int>((std::uint64_t{filler} * run_length * runs) & 0xFFFF));
    out += "FILLER.IMG";
    out.push_back('\0');
    // The number of tree nodes; it has to change with the table above.
    put_word(out, 3);
    for (const auto& node : tree) {
        put_word(out, node[0]);
        put_word(out, node[1]);
    }
    BitWriter bits;
    for (std::size_t i = 0; i < runs; ++i) {
        bits.code("110");
        bits.code("0");
        bits.code("10");
    }
    bits.code("111");
    return out + bits.bytes();
}

bool archive_tools_available()
{
    return shell_succeeds("command -v dsktrans && command -v gzip");
}

bool convert_image(const std::filesystem::path& plain, const std::filesystem::path& archived, const std::string& type,
                   const std::string& compression)
{
    const std::string squeeze = compression.empty() ? std::string() : " -ocomp " + compression;
    // Only the paths are quoted; type and compression go in as they stand and must be plain option
    // words.
    return shell_succeeds("dsktrans -itype raw -otype " + type + squeeze + " " + shell_quoted(plain) + " " +
                          shell_quoted(archived));
}

bool gzip_file(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // With -n the header carries neither name nor time, so the same input packs to the same bytes.
    return shell_succeeds("gzip -c -n " + shell_quoted(from) + " > " + shell_quoted(to));
}

std::optional<std::string> mark_imd_sector(std::string_view imd, int cylinder, int head, int sector, ImdMark mark)
{
    // A negative number would turn into a huge one in the casts below.
    if (cylinder < 0 || head < 0 || sector < 0) {
        return std::nullopt;
    }
    const auto record = find_imd_record(imd, static_cast<std::size_t>(cylinder), static_cast<std::size_t>(head),
                                        static_cast<std::size_t>(sector));
    if (!record || record->at + record->length > imd.size()) {
        return std::nullopt;
    }
    std::string marked(imd);
    const int type = static_cast<unsigned char>(marked[record->at]);
    if (mark == ImdMark::unavailable) {
        // The whole record shrinks to its type byte, so a full 512-byte sector makes the image 512
        // bytes shorter and moves what follows.
        marked.replace(record->at, record->length, 1, '\0');
    } else if (type == 1 || type == 2) {
        // Type 1 becomes 5 and 2 becomes 6. The data stays as it is, and the length too, since odd
        // stays odd and even stays even.
        marked[record->at] = static_cast<char>(type + 4);
    } else {
        return std::nullopt;
    }
    return marked;
}

}  // namespace test_kit
