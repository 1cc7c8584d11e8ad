// The disk drives of the machine, as the DOS disk services show them: the
// directory search (find first, find next) over the root directory of the
// disk in a drive, filling the 43-byte find record, and the free space.
//
// A run of the label program opens the label drive through DriveBay::open
// for its free space and again for its entries, and tells the bay when the
// operator is done with the disk (disk_done). Each open looks at the image,
// device or folder afresh, so the next run reads whatever disk is in the
// drive by then; a drive with a disk changer opens the image it holds now.
//
// Nothing here throws. A device fault (no disk, unreadable or unformatted
// medium, read error) comes back as a DeviceFault beside the value; the
// console turns it into a numbered run-time error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/device_fault.hpp"

namespace machine {

// The find record (DOS disk transfer area of a search). Offsets 0-20 hold the
// search state under DOS; these drives keep that state in the Drive object and
// leave those bytes as the caller had them.
inline constexpr std::size_t find_record_size = 43;
using FindRecord = std::array<std::uint8_t, find_record_size>;

namespace find_record_offset {
inline constexpr std::size_t attribute = 21;  // 1 byte
inline constexpr std::size_t time = 22;       // 2 bytes, low first
inline constexpr std::size_t date = 24;       // 2 bytes, low first
inline constexpr std::size_t size = 26;       // 4 bytes, low first
inline constexpr std::size_t name = 30;       // NAME.EXT and a zero byte, 13 bytes
}  // namespace find_record_offset

// DOS result codes of a search (0 means an entry was found).
namespace search_code {
inline constexpr int found = 0;
inline constexpr int path_not_found = 3;  // the pattern names a folder
inline constexpr int no_more_files = 18;
// Codes that accompany a device fault, as DOS gives them when the operator
// (here: the console) fails the call.
inline constexpr int drive_not_ready = 21;
inline constexpr int unknown_media = 26;
inline constexpr int general_failure = 31;
}  // namespace search_code

template <typename Value>
struct DiskResult {
    DiskResult() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a value is a good result
    DiskResult(Value good) : value(std::move(good)) {}
    DiskResult(Value v, DeviceFault f, std::string what = {}) : value(std::move(v)), fault(f), detail(std::move(what))
    {
    }

    Value value{};
    DeviceFault fault = DeviceFault::none;  // when set, `value` means nothing
    std::string detail;                     // what the host said of the fault, if anything
    [[nodiscard]] bool ok() const { return fault == DeviceFault::none; }
};

// The three figures of Get Disk Free Space, each a signed 16-bit number; their
// product is the free space in bytes. The drives choose them so that none
// overflows and the product never exceeds the real free space.
struct FreeSpace {
    std::int16_t sectors_per_cluster = 0;
    std::int16_t free_clusters = 0;
    std::int16_t bytes_per_sector = 0;
    friend bool operator==(const FreeSpace&, const FreeSpace&) = default;
};

// What the boot sector of a DOS 4 or later disk says of its volume (the
// extended parameter block, signature 29h): the serial number and the
// label, as stored (eleven bytes, blanks kept).
struct VolumeIdentity {
    std::uint32_t serial = 0;
    std::string label;
    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;
};

// An 8.3 name as FAT stores it: eight name bytes then three extension bytes,
// each part filled up with blanks.
using ShortName = std::array<std::uint8_t, 11>;

// One entry of a root directory.
struct DirectoryEntry {
    ShortName name{};
    std::uint8_t attributes = 0;  // machine/dos_attributes.hpp
    std::uint16_t time = 0;       // DOS time word
    std::uint16_t date = 0;       // DOS date word
    std::uint32_t size = 0;
    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// The whole disk, every file and folder below the root as well, for the
// box catalogue (docs/box-catalogue.md). The walk stops at these bounds and
// says so; it never reads a folder deeper than `tree_depth_bound` levels
// below the root (the root's entries are level 1).
inline constexpr std::size_t tree_entry_bound = 16384;
inline constexpr std::size_t tree_depth_bound = 32;

struct TreeEntry {
    // From the root in DOS form, the names as name_text (short_name.hpp)
    // gives them joined by backslashes: "GAMES\DOOM\DOOM.EXE".
    std::string path;
    DirectoryEntry entry;
    // Where the drive finds the file's bytes again (a FAT disk: its first
    // cluster); the drive's own meaning.
    std::uint64_t locator = 0;
    friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
};

struct DiskTree {
    // The root's entries first, in the directory's own order (the order of a
    // search), then the entries of each folder, folders in the order they
    // were listed (breadth first); "." and ".." are left out.
    std::vector<TreeEntry> entries;
    std::size_t root_count = 0;
    bool entry_bound_reached = false;  // entries stopped at tree_entry_bound
    bool depth_bound_reached = false;  // a folder lay deeper than tree_depth_bound
    // What could not be read, one line each: "GAMES\DOOM: the folder's
    // cluster chain loops". A damaged folder gives what could be read of it.
    std::vector<std::string> notes;
    friend bool operator==(const DiskTree&, const DiskTree&) = default;
};

// A file's bytes as the drive read them, at most the number asked for.
struct FileBytes {
    std::vector<std::uint8_t> bytes;
    bool whole = true;  // false: the file held more, or its chain ended short (see `note`)
    std::string note;   // what cut it short, if anything
};

class Drive {
public:
    Drive() = default;
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;
    virtual ~Drive() = default;

    [[nodiscard]] virtual DiskResult<FreeSpace> free_space() = 0;
    // The volume's serial number and label where the boot sector holds them.
    [[nodiscard]] virtual std::optional<VolumeIdentity> volume_identity() const { return std::nullopt; }

    // Whether this drive can walk its whole disk (whole_tree, file_bytes).
    [[nodiscard]] virtual bool walks_tree() const { return false; }
    // Every file and folder of the disk, within the bounds above. A fault
    // of the disk itself (the root cannot be read) is a fault; a damaged
    // folder below it is a note. A drive that does not walk gives the root
    // alone, as a search lists it.
    [[nodiscard]] virtual DiskResult<DiskTree> whole_tree();
    // The bytes of a file of the last whole_tree, at most `most` of them.
    // A drive that does not walk gives general_failure.
    [[nodiscard]] virtual DiskResult<FileBytes> file_bytes(const TreeEntry& file, std::size_t most);

    // Find First Matching File in the root directory. `pattern` is a DOS
    // file pattern such as "*.*" ('?' one character, '*' the rest of the name
    // or extension); a leading drive prefix ("A:") and backslash are ignored.
    // `attribute_mask` admits hidden, system, volume-label and directory
    // entries when it has their bits; ordinary files always match, and a mask
    // of exactly volume_label asks for the label alone. On success (value 0)
    // offsets 21-42 of `record` describe the entry; otherwise the value is a
    // non-zero DOS code (18 when nothing more matches) and `record` is left.
    DiskResult<int> find_first(std::string_view pattern, std::uint8_t attribute_mask, FindRecord& record);
    // Find Next Matching File: the next entry of the last find_first, in the
    // directory's own order. Without an earlier find_first it reports 18.
    DiskResult<int> find_next(FindRecord& record);

protected:
    struct ListedEntry {
        DirectoryEntry entry;
        std::size_t next_position = 0;
    };
    // Takes a fresh look at the directory before a new search.
    virtual DeviceFault begin_search() { return DeviceFault::none; }
    // The first entry at or after `position` (0 is the start of the
    // directory) and the position after it; nothing once the directory ends.
    virtual DiskResult<std::optional<ListedEntry>> next_entry(std::size_t position) = 0;

private:
    DiskResult<int> continue_search(FindRecord& record);

    struct Search {
        ShortName pattern{};
        std::uint8_t attribute_mask = 0;
        std::size_t position = 0;
        bool active = false;
    } search_;
};

struct OpenedDrive {
    OpenedDrive() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): an opened drive is a good result
    OpenedDrive(std::unique_ptr<Drive> opened) : drive(std::move(opened)) {}
    OpenedDrive(std::unique_ptr<Drive> opened, DeviceFault f, std::string what = {})
        : drive(std::move(opened)), fault(f), detail(std::move(what))
    {
    }

    std::unique_ptr<Drive> drive;  // null when `fault` is set
    DeviceFault fault = DeviceFault::none;
    std::string detail;  // what the host said of the fault, if anything
};

// What stands in a drive now: the image file, device or folder it reads.
enum class SourceKind { image, device, folder };

struct DiskSource {
    SourceKind kind = SourceKind::image;
    std::filesystem::path path;
    friend bool operator==(const DiskSource&, const DiskSource&) = default;
};

// How the label run of a disk ended: the operator labelled it or skipped it,
// or an error of the disk itself broke the reading off (it cannot be read as
// a disk: no volume, a sector missing, an archive LibDsk cannot read).
enum class DiskOutcome { labelled, skipped, unreadable };

struct LabelRunEnd {
    // NOLINTNEXTLINE(google-explicit-constructor): a labelled or skipped disk says no more
    LabelRunEnd(DiskOutcome how) : outcome(how) {}
    LabelRunEnd(DiskOutcome how, int error) : outcome(how), error_number(error) {}

    DiskOutcome outcome;
    int error_number = 0;  // of an unreadable disk: the DOS error its error screen showed
    friend bool operator==(const LabelRunEnd&, const LabelRunEnd&) = default;
};

class DriveBay {
public:
    virtual ~DriveBay() = default;
    // The drive with the DOS number `drive_number` (1 = A, 2 = B). A drive
    // with nothing wired to it gives drive_not_ready; any other number names
    // no drive and gives the absent drive of absent_drive.hpp.
    virtual OpenedDrive open(int drive_number) = 0;
    // The label run of the disk in the drive has ended: labelled, skipped
    // by the operator, or the disk found unreadable once its error screen
    // was seen (any other error, a drive not ready or a printer fault, does
    // not end it). A drive that stands for a disk changer puts its next disk
    // in; any other drive has nothing to do.
    virtual void disk_done(int /*drive_number*/, LabelRunEnd /*end*/) {}
    // Where the disk changers stand, for the terminal's title
    // ("disk07.imd, 7 of 48"); empty when no drive holds one.
    [[nodiscard]] virtual std::string changer_place() const { return {}; }
    // What the drive reads now; nothing for a drive without a path.
    [[nodiscard]] virtual std::optional<DiskSource> source(int /*drive_number*/) const { return std::nullopt; }
};

}  // namespace machine
