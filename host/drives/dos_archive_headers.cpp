/*
 * Lists the members of ARC and ARJ archives from their headers, copying no member data: a member
 * held without compression gets a span into the caller's bytes, so those must outlive the listing.
 * looks_like_arc and arj_start tell the formats, and the offset from arj_start is the `start` that
 * list_arj takes. ARC folders hold their members inside their own data and are walked by
 * recursion; ARJ headers are read in one flat loop, with arj_header checking them. A problem or
 * the member limit ends the reading, and the members found until then stay in the listing.
 */
#include "host/drives/dos_archive_headers.hpp"

#include <algorithm>
#include <array>

#include "host/drives/dos_date_time.hpp"
#include "machine/little_endian.hpp"

namespace host {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian fields, read where the caller checked that they fit (0 where
// they would not).
std::uint16_t le16(Bytes bytes, std::size_t at)
{
    return machine::little_endian::read16(bytes, at).value_or(0);
}

std::uint32_t le32(Bytes bytes, std::size_t at)
{
    return machine::little_endian::read(bytes, at, 4).value_or(0);
}

// Compares by subtraction, so that a huge `count` cannot wrap round as `at + count` might. With 10
// bytes, `at` 8 and `count` 4, it asks whether 4 <= 2 and says no.
bool fits(Bytes bytes, std::size_t at, std::uint64_t count)
{
    return at <= bytes.size() && count <= bytes.size() - at;
}

// The text up to the first zero byte of `field`, or all of it.
std::string zero_ended(Bytes field)
{
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return {field.begin(), end};
}

std::string offset_text(std::size_t at)
{
    return "offset " + std::to_string(at);
}

// ARC: a header is the mark 0x1A, the method, a 13-byte name ended by a zero
// byte, the compressed size, the DOS date and time, a CRC-16 and, for every
// method but 1, the original size.
constexpr std::uint8_t arc_mark = 0x1A;
constexpr std::size_t arc_name_size = 13;
constexpr std::size_t arc_old_header = 25;
// 2 bytes of mark and method, 13 of name, 4 of packed size, 2 each of date, time and CRC-16 make
// 25; the original size adds 4.
constexpr std::size_t arc_header = 29;
constexpr std::uint8_t arc_old_stored = 1;
constexpr std::uint8_t arc_stored = 2;
constexpr std::uint8_t arc_last_file_method = 19;
constexpr std::uint8_t arc_folder = 30;
constexpr std::uint8_t arc_folder_end = 31;
constexpr std::uint8_t arc_last_control = 39;
constexpr int arc_deepest_folder = 8;

// Fills a listing it does not own. The nested walks share the listing and the limit, so `most`
// bounds the members of all folders together, not of one folder.
class ArcWalk {
public:
    ArcWalk(HeaderListing& listing, std::size_t most) : listing_(listing), most_(most) {}

    // Walks the headers of `bytes`, whose members sit in folder `prefix`.
    // False when the walk is to stop (a bound or a problem).
    bool walk(Bytes bytes, std::size_t base, const std::string& prefix, int depth)
    {
        std::size_t at = 0;
        for (;;) {
            // Even the end mark takes two bytes. A folder's data needs an end mark of its own as
            // well, since the nested walk runs through this same loop.
            if (at + 2 > bytes.size()) {
                return stop(at + base, "the archive ends without its end mark");
            }
            if (bytes[at] != arc_mark) {
                return stop(at + base, "no member header");
            }
            const std::uint8_t method = bytes[at + 1];
            if (method == 0 || method == arc_folder_end) {
                return true;
            }
            if (method > arc_last_control) {
                return stop(at + base, "unknown method " + std::to_string(method));
            }
            const std::size_t header = method == arc_old_stored ? arc_old_header : arc_header;
            if (!fits(bytes, at, header)) {
                return stop(at + base, "the member header is cut short");
            }
            const std::uint32_t packed = le32(bytes, at + 15);
            // Packed data that runs past the end is clipped to what is there, so that subspan
            // stays in range; `whole` remembers that it was clipped.
            const bool whole = fits(bytes, at + header, packed);
            const Bytes data = bytes.subspan(at + header, whole ? packed : bytes.size() - at - header);
            const bool member = method <= arc_last_file_method || method == arc_folder;
            if (member) {
                // Tested when a further member turns up, so an archive of exactly `most_` members
                // is not marked as truncated.
                if (listing_.members.size() >= most_) {
                    listing_.truncated = true;
                    return false;
                }
                HeaderMember found;
                found.member.path = prefix + zero_ended(bytes.subspan(at + 2, arc_name_size));
                found.member.dos_date = le16(bytes, at + 19);
                found.member.dos_time = le16(bytes, at + 21);
                // The old header has no original size, and its data is not compressed, so the
                // packed size is the size.
                found.member.size = method == arc_old_stored ? packed : le32(bytes, at + 25);
                found.member.folder = method == arc_folder;
                if (whole && (method == arc_old_stored || method == arc_stored)) {
                    found.stored = data;
                }
                // Built before the move below, which leaves the path of `found` unusable.
                const std::string folder = found.member.path + "/";
                listing_.members.push_back(std::move(found));
                // The member is already listed by now, without `stored`, so a cut-off last file
                // still shows up by name.
                if (!whole) {
                    return stop(at + base, "the member's data is cut short");
                }
                if (method == arc_folder) {
                    // The outermost walk has depth 0, so folders are entered down to depth 8; a
                    // folder met there is listed but not opened, which bounds the recursion.
                    if (depth >= arc_deepest_folder) {
                        return stop(at + base, "folders nested too deep");
                    }
                    // The new base keeps offsets in problem texts counted from the start of the
                    // outermost archive: a folder header at 100 in the outermost walk gives its
                    // contents base 129.
                    if (!walk(data, base + at + header, folder, depth + 1)) {
                        return false;
                    }
                }
            } else if (!whole) {
                return stop(at + base, "an item's data is cut short");
            }
            // Cannot pass the end, as data that is not whole has returned above, and moves on by
            // at least 25 bytes, so the loop ends.
            at += header + packed;
        }
    }

private:
    bool stop(std::size_t at, const std::string& why)
    {
        listing_.problem = why + " at " + offset_text(at);
        return false;
    }

    HeaderListing& listing_;
    std::size_t most_;
};

// ARJ: each header is the id 0x60 0xEA, the size of its basic header (0 at
// the end of the archive, at most 2600), the basic header, its CRC-32, and
// extended headers (a size, the bytes, their CRC-32) until a size of 0.
constexpr std::array<std::uint8_t, 2> arj_id{0x60, 0xEA};
constexpr std::size_t arj_most_basic = 2600;
constexpr std::size_t arj_fixed_fields = 30;
constexpr std::uint8_t arj_stored = 0;
constexpr std::uint8_t arj_unix_host = 2;  // whose archivers write a Unix time, not DOS words
constexpr std::uint8_t arj_comment_header = 2;
constexpr std::uint8_t arj_folder = 3;
constexpr std::uint8_t arj_volume_label = 4;
constexpr std::size_t arj_program_scan = std::size_t{512} * 1024;
constexpr std::size_t arj_most_checked = 64;

// Worked out at compile time, one entry for each value of a byte. Entry 0x80 is shifted right
// seven times to 1, and the eighth step then gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> crc32_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

struct ArjHeader {
    Bytes basic;           // empty at the end of the archive
    std::size_t next = 0;  // where the bytes after its extended headers begin
};

// The header at `at`, or the reason it is none.
std::optional<ArjHeader> arj_header(Bytes bytes, std::size_t at, std::string& why)
{
    if (!fits(bytes, at, 4)) {
        why = "the header is cut short";
        return std::nullopt;
    }
    if (bytes[at] != arj_id[0] || bytes[at + 1] != arj_id[1]) {
        why = "no header id";
        return std::nullopt;
    }
    const std::size_t size = le16(bytes, at + 2);
    // The end of the archive is the id and a zero size with no CRC-32 after it, so it takes 4
    // bytes and is told by an empty `basic`.
    if (size == 0) {
        return ArjHeader{{}, at + 4};
    }
    if (size > arj_most_basic || size < arj_fixed_fields) {
        why = "a header size of " + std::to_string(size);
        return std::nullopt;
    }
    if (!fits(bytes, at + 4, size + 4)) {
        why = "the header is cut short";
        return std::nullopt;
    }
    const Bytes basic = bytes.subspan(at + 4, size);
    if (crc32(basic) != le32(bytes, at + 4 + size)) {
        why = "the header's CRC-32 is wrong";
        return std::nullopt;
    }
    // The first byte is the offset at which list_arj looks for the name. At least 30, it keeps the
    // fixed fields before the name; at most `size`, it keeps subspan in range.
    if (basic[0] < arj_fixed_fields || basic[0] > size) {
        why = "a first header size of " + std::to_string(basic[0]);
        return std::nullopt;
    }
    // Past the id, the size, the basic header and its CRC-32. For a header at 0 with a size of 40
    // that is 48, and if a zero size stands there, the bytes after the header begin at 50.
    std::size_t next = at + 4 + size + 4;
    for (;;) {
        if (!fits(bytes, next, 2)) {
            why = "the extended headers are cut short";
            return std::nullopt;
        }
        const std::size_t extended = le16(bytes, next);
        if (extended == 0) {
            return ArjHeader{basic, next + 2};
        }
        if (!fits(bytes, next + 2, extended + 4)) {
            why = "an extended header is cut short";
            return std::nullopt;
        }
        next += 2 + extended + 4;
    }
}

}  // namespace

std::uint32_t crc32(Bytes bytes)
{
    std::uint32_t c = 0xFFFFFFFFU;
    for (const std::uint8_t byte : bytes) {
        // Takes a byte at a time: the table entry stands for the eight single-bit steps.
        c = crc32_table[(c ^ byte) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

bool looks_like_arc(Bytes bytes)
{
    if (bytes.size() < 2 || bytes[0] != arc_mark) {
        return false;
    }
    const std::uint8_t method = bytes[1];
    // An end mark alone is an empty archive; with more bytes behind it, the two bytes are too weak
    // a sign.
    if (method == 0) {
        return bytes.size() == 2;
    }
    const std::size_t header = method == arc_old_stored ? arc_old_header : arc_header;
    if (method > arc_last_control || bytes.size() < header) {
        return false;
    }
    const Bytes name = bytes.subspan(2, arc_name_size);
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    // The name must have an end, not be empty and hold no blanks or control characters, because a
    // one-byte mark is easily met by chance.
    return end != name.end() && end != name.begin() &&
           std::all_of(name.begin(), end, [](std::uint8_t byte) { return byte > ' '; });
}

HeaderListing list_arc(Bytes bytes, std::size_t most_members)
{
    HeaderListing listing;
    ArcWalk(listing, most_members).walk(bytes, 0, "", 0);
    return listing;
}

std::optional<std::size_t> arj_start(Bytes bytes)
{
    // A main header's fields as far as they can be seen without its CRC-32.
    const auto plausible = [&](std::size_t at) {
        if (!fits(bytes, at, 4) || bytes[at] != arj_id[0] || bytes[at + 1] != arj_id[1]) {
            return false;
        }
        const std::size_t size = le16(bytes, at + 2);
        // The last test reads the header type, byte 6 of the basic header; the size tests before
        // it make sure that byte is there.
        return size >= arj_fixed_fields && size <= arj_most_basic && fits(bytes, at + 4, size + 4) &&
               bytes[at + 4] >= arj_fixed_fields && bytes[at + 4] <= size && bytes[at + 4 + 6] == arj_comment_header;
    };
    const auto sound = [&](std::size_t at) {
        std::string why;
        return arj_header(bytes, at, why).has_value();
    };
    if (plausible(0) && sound(0)) {
        return 0;
    }
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z') {
        return std::nullopt;
    }
    // In a self-extracting program the header follows the code; the CRC-32
    // is worked out for so many likely places only, so that a program full
    // of header ids costs no more than a few of them.
    const std::size_t end = std::min(bytes.size(), arj_program_scan);
    std::size_t checked = 0;
    for (std::size_t at = 1; at + 1 < end && checked < arj_most_checked; ++at) {
        if (plausible(at)) {
            ++checked;
            if (sound(at)) {
                return at;
            }
        }
    }
    return std::nullopt;
}

HeaderListing list_arj(Bytes bytes, std::size_t start, std::size_t most_members)
{
    HeaderListing listing;
    std::string why;
    const auto main = arj_header(bytes, start, why);
    // An end-of-archive header at `start` passes arj_header but has no fields, so it is refused
    // here.
    if (!main || main->basic.empty()) {
        listing.problem = (main ? std::string("no main header") : why) + " at " + offset_text(start);
        return listing;
    }
    std::size_t at = main->next;
    for (;;) {
        const auto header = arj_header(bytes, at, why);
        if (!header) {
            listing.problem = why + " at " + offset_text(at);
            return listing;
        }
        if (header->basic.empty()) {
            return listing;
        }
        const Bytes basic = header->basic;
        const std::uint32_t packed = le32(basic, 12);
        // The packed data begins after the extended headers, not after the basic header.
        const bool whole = fits(bytes, header->next, packed);
        const std::uint8_t type = basic[6];
        if (type != arj_volume_label) {
            if (listing.members.size() >= most_members) {
                listing.truncated = true;
                return listing;
            }
            HeaderMember found;
            // The 30 bytes that arj_header insists on cover the fixed offsets read here, the last
            // being the size at 16 to 19.
            std::string path = zero_ended(basic.subspan(basic[0]));
            std::replace(path.begin(), path.end(), '\\', '/');
            found.member.path = std::move(path);
            const std::uint32_t stamp = le32(basic, 8);
            if (basic[3] == arj_unix_host) {
                const DosStamp local = dos_stamp_of_local(static_cast<std::time_t>(stamp));
                found.member.dos_time = local.time;
                found.member.dos_date = local.date;
            } else {
                // DOS stamps hold the time in the low word and the date in the high one:
                // 0x50216DAF is date 0x5021, 2020-01-01, and time 0x6DAF, 13:45:30.
                found.member.dos_time = static_cast<std::uint16_t>(stamp & 0xFFFFU);
                found.member.dos_date = static_cast<std::uint16_t>(stamp >> 16);
            }
            found.member.size = le32(basic, 16);
            found.member.folder = type == arj_folder;
            if (whole && basic[5] == arj_stored && !found.member.folder) {
                found.stored = bytes.subspan(header->next, packed);
            }
            listing.members.push_back(std::move(found));
        }
        // Checked for volume labels too, since `at` must not step past the end.
        if (!whole) {
            listing.problem = "the member's data is cut short at " + offset_text(at);
            return listing;
        }
        at = header->next + packed;
    }
}

}  // namespace host
