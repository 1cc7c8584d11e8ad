/*
 * Lists the members of an archive, and of archives stored unpacked inside it, and reads the start
 * of one member. Listing and reading try the readers in the same order: ARJ by its first two
 * bytes, ARC, libarchive where it is loaded, then a search for an ARJ start. A reader yields
 * members whose stored bytes are spans into the caller's archive, so those bytes must outlive
 * them. The listing then applies the bounds, marks unsafe paths and runs the readers once more
 * over each stored member, one level deep.
 */
#include "host/drives/archive_members.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "host/drives/archive_library.hpp"
#include "host/drives/dos_archive_headers.hpp"
#include "host/drives/dos_date_time.hpp"
#include "machine/little_endian.hpp"

namespace host {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The members one reader found in one archive, before the bounds of the
// listing and the archives inside are applied.
struct Found {
    // Empty means that no reader knew the bytes; the other fields count only when it is set.
    std::string kind;
    std::vector<HeaderMember> members;
    bool truncated = false;
    std::string problem;
};

// The archive's bytes as libarchive reads them: handed out whole, so that
// the blocks of a stored member point into them, and seekable, so that a ZIP
// is read from its central directory.
struct Source {
    Bytes bytes;
    // Stays within 0 and bytes.size(): each callback checks or clamps before it moves it, so the
    // subtractions from the size cannot wrap.
    std::size_t at = 0;
};

// The first call hands out everything from `at` to the end, and the next returns 0, which
// libarchive takes as the end of the file, unless a seek has moved back in between. Nothing is
// copied, which is what lets Reader::inside recognise a stored member's bytes.
la_ssize_t source_read(struct archive* /*unused*/, void* data, const void** buffer)
{
    auto& source = *static_cast<Source*>(data);
    *buffer = source.bytes.data() + source.at;
    const std::size_t count = source.bytes.size() - source.at;
    source.at = source.bytes.size();
    return static_cast<la_ssize_t>(count);
}

// Returns how far it really moved: with 10 bytes left, a request for 50 moves 10, and a negative
// request moves nothing.
la_int64_t source_skip(struct archive* /*unused*/, void* data, la_int64_t request)
{
    auto& source = *static_cast<Source*>(data);
    const auto left = static_cast<la_int64_t>(source.bytes.size() - source.at);
    const la_int64_t count = std::clamp<la_int64_t>(request, 0, left);
    source.at += static_cast<std::size_t>(count);
    return count;
}

la_int64_t source_seek(struct archive* /*unused*/, void* data, la_int64_t offset, int whence)
{
    auto& source = *static_cast<Source*>(data);
    const auto size = static_cast<la_int64_t>(source.bytes.size());
    la_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<la_int64_t>(source.at);
    } else if (whence == SEEK_END) {
        base = size;
    }
    // The distance is compared with the room on that side, so the sum is formed only once it is
    // known to fit. In 100 bytes, -22 from the end gives 78, while -101 from the end or +1 from
    // position 100 is refused; position 100 itself is allowed.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base)) {
        return ARCHIVE_FATAL;
    }
    source.at = static_cast<std::size_t>(base + offset);
    return static_cast<la_int64_t>(source.at);
}

// One libarchive reader over one archive's bytes, with the formats listed
// here and no filters: a compressed tarball is no archive to it.
class Reader {
public:
    // libarchive keeps the address of source_ as its callback data, so the object must stay where
    // it is, hence no copying. The formats and callbacks have to be set before open1, which may
    // already read. When no reader could be made, opened_ stays false and the destructor frees
    // nothing.
    Reader(const LibArchive& library, Bytes bytes) : library_(library), source_{bytes, 0}, archive_(library.read_new())
    {
        if (archive_ == nullptr) {
            return;
        }
        library.support_zip(archive_);
        library.support_lha(archive_);
        library.support_cab(archive_);
        library.support_rar(archive_);
        library.support_rar5(archive_);
        library.support_7zip(archive_);
        library.support_tar(archive_);
        library.set_read_callback(archive_, source_read);
        library.set_skip_callback(archive_, source_skip);
        library.set_seek_callback(archive_, source_seek);
        library.set_callback_data(archive_, &source_);
        opened_ = library.open1(archive_) == ARCHIVE_OK;
    }
    ~Reader()
    {
        if (archive_ != nullptr) {
            library_.read_free(archive_);
        }
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[nodiscard]] bool opened() const { return opened_; }
    [[nodiscard]] struct archive* get() const { return archive_; }
    [[nodiscard]] std::string complaint() const
    {
        const char* said = archive_ != nullptr ? library_.error_string(archive_) : nullptr;
        return said != nullptr ? said : "libarchive gave no reason";
    }
    // Whether [data, data + count) lies inside the archive's bytes.
    [[nodiscard]] bool inside(const void* data, std::uint64_t count) const
    {
        const auto* begin = source_.bytes.data();
        const auto* const at = static_cast<const std::uint8_t*>(data);
        // The pointer may belong to another buffer, where a plain < has no specified result;
        // std::less gives a total order. The count is compared with the bytes left after `at`, so
        // a huge claimed size cannot overflow a pointer sum.
        return std::less_equal<>()(begin, at) && std::less<>()(at, begin + source_.bytes.size()) &&
               count <= static_cast<std::uint64_t>(begin + source_.bytes.size() - at);
    }

private:
    const LibArchive& library_;
    Source source_;
    struct archive* archive_;
    bool opened_ = false;
};

const char* kind_of_format(int format)
{
    // The low bits of a format code tell variants apart, such as the kinds of tar; the mask drops
    // them. An empty result is treated as no archive by the callers.
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP: return "zip";
    case ARCHIVE_FORMAT_LHA: return "lha";
    case ARCHIVE_FORMAT_CAB: return "cab";
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5: return "rar";
    case ARCHIVE_FORMAT_7ZIP: return "7z";
    case ARCHIVE_FORMAT_TAR: return "tar";
    default: return "";
    }
}

std::string entry_path(const LibArchive& library, struct archive_entry* entry)
{
    const char* path = library.entry_pathname(entry);
    // The plain name can be null when it cannot be expressed in the current locale, so the UTF-8
    // form is tried before giving up with an empty path.
    if (path == nullptr) {
        path = library.entry_pathname_utf8(entry);
    }
    return path != nullptr ? path : "";
}

// A folder's path without its closing '/'.
std::string member_path(std::string path, bool folder)
{
    // "GAMES/" becomes "GAMES", but a lone "/" is kept, so that the path does not become empty.
    if (folder && path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// What libarchive leaves unsaid of a ZIP's end record: a central directory
// that lies past the end of the file (then the members come from their local
// headers) or a count of members other than those read. Empty when the
// record agrees, or when there is none (a ZIP read as a stream).
std::string zip_directory_problem(Bytes bytes, std::size_t members_read)
{
    namespace le = machine::little_endian;
    constexpr std::size_t record_size = 22;
    constexpr std::size_t most_comment = 0xFFFF;
    constexpr std::uint32_t signature = 0x06054B50;
    constexpr std::uint16_t count_in_zip64 = 0xFFFF;
    if (bytes.size() < record_size) {
        return {};
    }
    // The record is 22 bytes and a comment of up to 65535 may follow it, so only the last 65557
    // bytes can hold its start. The search runs backwards from the last possible place and takes
    // the first signature it meets. For a file of 100 bytes it tries positions 78 down to 0; the
    // decrement inside the condition lets it reach 0 without an unsigned wrap.
    const std::size_t first = bytes.size() - std::min(bytes.size(), record_size + most_comment);
    for (std::size_t at = bytes.size() - record_size + 1; at-- > first;) {
        if (le::read(bytes, at, 4) != signature) {
            continue;
        }
        const std::uint16_t count = le::read16(bytes, at + 10).value_or(0);
        const std::uint32_t size = le::read(bytes, at + 12, 4).value_or(0);
        const std::uint32_t offset = le::read(bytes, at + 16, 4).value_or(0);
        // The directory has to end at or before its end record. With the record at 78, an offset
        // of 40 and a size of 50 end at 90 and are reported. The sum is taken in 64 bits because
        // two 32-bit values can overflow 32.
        if (static_cast<std::uint64_t>(offset) + size > at) {
            return "the central directory (" + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                   ") lies past the end of the file; members read from their own headers";
        }
        // The count field has 16 bits; 0xFFFF says that the real count stands in the ZIP64 record,
        // so it is not compared.
        if (count != count_in_zip64 && count != members_read) {
            return "the central directory claims " + std::to_string(count) + " members, " +
                   std::to_string(members_read) + " were read";
        }
        return {};
    }
    return {};
}

// The members as libarchive reads them from the archive's directory or
// headers; a member's bytes are looked at only to see whether they lie in
// the archive as they are.
Found list_with_libarchive(const LibArchive& library, Bytes bytes, std::size_t most_members)
{
    Found found;
    Reader reader(library, bytes);
    if (!reader.opened()) {
        return found;
    }
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int read = library.next_header(reader.get(), &entry);
        if (read == ARCHIVE_EOF) {
            break;
        }
        // The format is known once the first header has been tried. It is settled before the
        // result is checked, so that a damaged archive of a known format still reports its kind
        // and its problem, while an unknown one returns with an empty kind.
        if (found.kind.empty()) {
            found.kind = kind_of_format(library.format(reader.get()));
            if (found.kind.empty()) {
                return found;
            }
        }
        if (read != ARCHIVE_OK && read != ARCHIVE_WARN) {
            found.problem = reader.complaint();
            break;
        }
        // Checked only after another header has been read, so an archive with exactly most_members
        // members ends at ARCHIVE_EOF and is not called truncated; one more member makes it so.
        if (found.members.size() >= most_members) {
            found.truncated = true;
            break;
        }
        HeaderMember member;
        member.member.folder = library.entry_filetype(entry) == AE_IFDIR;
        member.member.path = member_path(entry_path(library, entry), member.member.folder);
        if (library.entry_size_is_set(entry) != 0) {
            member.member.size = static_cast<std::uint64_t>(std::max<la_int64_t>(library.entry_size(entry), 0));
        }
        if (library.entry_mtime_is_set(entry) != 0) {
            const DosStamp stamp = dos_stamp_of_local(library.entry_mtime(entry));
            member.member.dos_date = stamp.date;
            member.member.dos_time = stamp.time;
        }
        if (!member.member.folder && member.member.size > 0) {
            const void* block = nullptr;
            std::size_t length = 0;
            la_int64_t offset = -1;
            // Only the first block is asked for, and its length is not used: the whole claimed
            // size, counted from the block's start, must lie in the archive. A packed member's
            // block lies in libarchive's buffer and fails this, which leaves `stored` unset. A
            // failed read is not reported as a problem either, and the member is still listed.
            if (library.read_data_block(reader.get(), &block, &length, &offset) == ARCHIVE_OK && offset == 0 &&
                reader.inside(block, member.member.size)) {
                member.stored = Bytes(static_cast<const std::uint8_t*>(block), member.member.size);
            }
        }
        found.members.push_back(std::move(member));
    }
    // An archive without members reaches ARCHIVE_EOF on the first header, before the loop has
    // asked for the format.
    if (found.kind.empty()) {
        found.kind = kind_of_format(library.format(reader.get()));
    }
    // After an error or a cut, fewer members were read than the directory counts, and the
    // comparison would report a false mismatch.
    if (found.kind == "zip" && found.problem.empty() && !found.truncated) {
        found.problem = zip_directory_problem(bytes, found.members.size());
    }
    // A block of zero bytes reads as an empty tar archive; it is no archive.
    if (found.kind == "tar" && found.members.empty() && found.problem.empty()) {
        found.kind.clear();
    }
    return found;
}

Found from_headers(const char* kind, HeaderListing&& listing)
{
    return Found{kind, std::move(listing.members), listing.truncated, std::move(listing.problem)};
}

// The members of `bytes` by the first reader that knows them; a kind of ""
// when none does. `unloaded` is set when libarchive could have been asked
// but is missing.
Found find_members(const LoadedLibArchive& library, Bytes bytes, std::size_t most_members, bool& unloaded)
{
    // Bytes that begin with the ARJ mark go to the ARJ reader before the others; if arj_start
    // finds no header there, the remaining readers still get their turn.
    if (bytes.size() >= 2 && bytes[0] == 0x60 && bytes[1] == 0xEA) {
        if (const auto start = arj_start(bytes)) {
            return from_headers("arj", list_arj(bytes, *start, most_members));
        }
    }
    if (looks_like_arc(bytes)) {
        return from_headers("arc", list_arc(bytes, most_members));
    }
    if (const LibArchive* functions = library.get()) {
        Found found = list_with_libarchive(*functions, bytes, most_members);
        if (!found.kind.empty()) {
            return found;
        }
    } else {
        unloaded = true;
    }
    // Comes after libarchive, so that an ARJ start found elsewhere in the bytes does not take an
    // archive that libarchive knows. It also runs when the library is missing; `unloaded` is then
    // set even if ARJ members are found, so callers look at it only when the kind is empty.
    if (const auto start = arj_start(bytes)) {
        return from_headers("arj", list_arj(bytes, *start, most_members));
    }
    return {};
}

// Collects the members under the bounds. It keeps a reference to the bounds, which must outlive
// it.
class Listing {
public:
    explicit Listing(const ArchiveBounds& bounds) : bounds_(bounds) {}

    [[nodiscard]] bool full() const { return listing.members.size() >= bounds_.members; }
    // Cannot wrap as long as callers check full() before each add. It may be 0 right after an add;
    // an inner archive is then still probed, and any member found in it marks the listing
    // truncated.
    [[nodiscard]] std::size_t room() const { return bounds_.members - listing.members.size(); }

    void add(ArchiveMember member, const std::string& inner_archive)
    {
        // Judged on the whole path: after the cut, a ".." beyond the bound would go unnoticed.
        member.unsafe_path = unsafe_member_path(member.path);
        cut(member.path);
        member.inner_archive = inner_archive;
        listing.members.push_back(std::move(member));
    }

    // A path cut to the bound, which makes the listing truncated.
    void cut(std::string& path)
    {
        if (path.size() > bounds_.path_bytes) {
            path.resize(bounds_.path_bytes);
            listing.truncated = true;
        }
    }

    ArchiveListing listing;

private:
    const ArchiveBounds& bounds_;
};

}  // namespace

// True for a path that starts at a root or a drive letter, or that has ".." as a whole part
// between slashes of either kind. "A\.." splits into "A" and ".." and is caught, while "..A" is an
// ordinary name.
bool unsafe_member_path(std::string_view path)
{
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
        return true;
    }
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return true;
    }
    std::size_t begin = 0;
    // The <= lets a last empty part, as in "A/", pass through once; `begin` then becomes size + 1
    // and the loop ends.
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("/\\", begin), path.size());
        if (path.substr(begin, end - begin) == "..") {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

const LoadedLibArchive& load_libarchive()
{
    // Built on the first call and kept, whether or not the library could be loaded; callers learn
    // which from get().
    static const LoadedLibArchive library(libarchive_file, libarchive_package);
    return library;
}

ArchiveListing list_archive_with(const LoadedLibArchive& library, Bytes bytes, const ArchiveBounds& bounds)
{
    Listing listing(bounds);
    // Only the leading part is searched in a larger archive, so a directory at its end is out of
    // reach and the listing counts as truncated from the start.
    if (bytes.size() > bounds.archive_bytes) {
        bytes = bytes.first(static_cast<std::size_t>(bounds.archive_bytes));
        listing.listing.truncated = true;
    }
    bool unloaded = false;
    Found outer = find_members(library, bytes, bounds.members, unloaded);
    ArchiveListing& result = listing.listing;
    result.kind = std::move(outer.kind);
    result.truncated = result.truncated || outer.truncated;
    result.problem = std::move(outer.problem);
    if (result.kind.empty()) {
        if (unloaded) {
            result.problem = "ZIP, LHA, CAB, RAR, 7-Zip and TAR members cannot be listed: " + library.problem();
        }
        return result;
    }
    for (HeaderMember& member : outer.members) {
        if (listing.full()) {
            result.truncated = true;
            break;
        }
        // Copied first, because add takes the member over and may cut its path.
        const std::string path = member.member.path;
        listing.add(std::move(member.member), "");
        if (!member.stored || member.stored->empty()) {
            continue;
        }
        bool inner_unloaded = false;
        // Inner members share the bound with the outer ones. With a bound of 10 and three members
        // listed, the inner archive may add 7; if it does, the outer members after it are dropped
        // and the listing is truncated. Stored archives inside the inner one are listed as members
        // but not opened.
        Found inner = find_members(library, *member.stored, listing.room(), inner_unloaded);
        if (inner.kind.empty()) {
            continue;
        }
        std::string inner_archive = path;
        listing.cut(inner_archive);
        for (HeaderMember& inner_member : inner.members) {
            if (listing.full()) {
                result.truncated = true;
                break;
            }
            listing.add(std::move(inner_member.member), inner_archive);
        }
        result.truncated = result.truncated || inner.truncated;
        // Only one problem is kept: the outer archive's comes first, then that of the first inner
        // archive that has one. A missing libarchive is not mentioned for inner members.
        if (!inner.problem.empty() && result.problem.empty()) {
            result.problem = "inner archive " + inner_archive + ": " + inner.problem;
        }
    }
    return result;
}

// Returns at most `most` bytes of the first member that is no folder and has exactly this path, as
// a copy independent of the archive. The path is compared uncut, so one that the listing shortened
// does not match, and members of inner archives are not searched.
std::optional<std::string> read_member_with(const LoadedLibArchive& library, Bytes archive, std::string_view path,
                                            std::size_t most)
{
    const ArchiveBounds bounds;
    if (archive.size() > bounds.archive_bytes) {
        archive = archive.first(static_cast<std::size_t>(bounds.archive_bytes));
    }
    const auto take = [&](Bytes bytes) {
        const Bytes first = bytes.first(std::min(bytes.size(), most));
        return std::string(first.begin(), first.end());
    };
    const auto from_headers = [&](const HeaderListing& listing) -> std::optional<std::string> {
        for (const HeaderMember& member : listing.members) {
            if (member.member.path == path && !member.member.folder) {
                // These readers give only bytes that are stored as they are; a packed ARJ or ARC
                // member yields nothing, whereas libarchive below unpacks.
                return member.stored ? std::optional(take(*member.stored)) : std::nullopt;
            }
        }
        return std::nullopt;
    };
    if (archive.size() >= 2 && archive[0] == 0x60 && archive[1] == 0xEA) {
        if (const auto start = arj_start(archive)) {
            return from_headers(list_arj(archive, *start, bounds.members));
        }
    }
    if (looks_like_arc(archive)) {
        return from_headers(list_arc(archive, bounds.members));
    }
    if (const LibArchive* functions = library.get()) {
        Reader reader(*functions, archive);
        for (std::size_t seen = 0; reader.opened() && seen < bounds.members; ++seen) {
            struct archive_entry* entry = nullptr;
            const int read = functions->next_header(reader.get(), &entry);
            // The end of the archive and an error both leave the loop; the search for an ARJ start
            // below then still runs.
            if (read != ARCHIVE_OK && read != ARCHIVE_WARN) {
                break;
            }
            const bool folder = functions->entry_filetype(entry) == AE_IFDIR;
            if (folder || member_path(entry_path(*functions, entry), folder) != path) {
                continue;
            }
            std::string text;
            std::array<char, 4096> piece{};
            // read_data may give less than was asked, so it is called until the limit or the
            // member's end. With `most` at 5000, full reads take 4096 and then 904 bytes. An error
            // drops what has been read so far, so a partial text is not passed off as the member's
            // start.
            while (text.size() < most) {
                const std::size_t want = std::min(piece.size(), most - text.size());
                const la_ssize_t count = functions->read_data(reader.get(), piece.data(), want);
                if (count < 0) {
                    return std::nullopt;
                }
                if (count == 0) {
                    break;
                }
                text.append(piece.data(), static_cast<std::size_t>(count));
            }
            return text;
        }
    }
    if (const auto start = arj_start(archive)) {
        return from_headers(list_arj(archive, *start, bounds.members));
    }
    return std::nullopt;
}

ArchiveListing list_archive(Bytes bytes, const ArchiveBounds& bounds)
{
    return list_archive_with(load_libarchive(), bytes, bounds);
}

std::optional<std::string> read_member(Bytes archive, std::string_view path, std::size_t most)
{
    return read_member_with(load_libarchive(), archive, path, most);
}

}  // namespace host
