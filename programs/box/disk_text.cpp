#include "programs/box/disk_text.hpp"

#include <cstdio>

#include "box/cp437_text.hpp"
#include "box/stored_text.hpp"
#include "box_export/box_exports.hpp"

namespace tagbox {
namespace {

// Every text of a record as a terminal or a pipe gets it: bytes that are no
// UTF-8 and control characters written as their escapes, so that an image
// path cannot move the cursor or recolour the screen.
std::string shown(std::string_view text)
{
    return box::printable_text(text);
}

// Pads UTF-8 text with blanks to `width` characters.
std::string padded(const std::string& text, std::size_t width)
{
    const std::size_t length = box::code_points(text).size();
    return length >= width ? text : text + std::string(width - length, ' ');
}

std::string grouped(std::int64_t value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string outcome_text(const box::DiskRecord& r)
{
    std::string text(box::outcome_name(r.outcome));
    if (r.outcome == box::Outcome::error) {
        text +=
            " " + std::to_string(r.error_number) + (r.error_detail.empty() ? "" : " (" + shown(r.error_detail) + ")");
    }
    return text;
}

// An entry's DOS date and time as tagbox's lines write them: 1988-03-05 09:05.
std::string dos_stamp_text(std::uint16_t date, std::uint16_t time)
{
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,
                  time >> 11, (time >> 5) & 0x3F);
    return text;
}

// The time a record was made (UTC, ISO 8601: 2024-05-01T12:34:56Z) in the
// same form: 2024-05-01 12:34; any other text as it is.
std::string recorded_text(const std::string& at)
{
    if (at.size() >= 16 && at[10] == 'T') {
        return shown(at.substr(0, 10) + " " + at.substr(11, 5));
    }
    return shown(at);
}

// The size column of an entry: its size, or <DIR> for a folder and <VOL>
// for the volume label.
std::string size_column(std::uint32_t size, std::uint8_t attributes)
{
    char text[16];
    std::snprintf(text, sizeof text, "%9u", size);
    return (attributes & 0x10) != 0 ? "    <DIR>" : (attributes & 0x08) != 0 ? "    <VOL>" : text;
}

bool is_volume_label(std::uint8_t attributes)
{
    return (attributes & 0x08) != 0 && (attributes & 0x10) == 0;
}

// The disk's volume label and serial number: "GAMES  1A2B-3C4D".
std::string volume_text(const box::DiskRecord& r)
{
    std::string text = shown(r.volume_label.value_or(""));
    if (r.volume_serial) {
        text += (text.empty() ? "" : "  ") + box_export::dos_serial(*r.volume_serial);
    }
    return text;
}

// The source and the station that read it: "/home/ann/box/disk3.img on desk2".
std::string source_text(const box::DiskRecord& r)
{
    return (r.source_path.empty() ? std::string("-") : shown(r.source_path)) +
           (r.station.empty() ? std::string() : " on " + shown(r.station));
}

}  // namespace

std::string list_line(const box::StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    char number[24];
    std::snprintf(number, sizeof number, "%5lld", static_cast<long long>(disk.number));
    const std::string volume = volume_text(r);
    return std::string(number) + "  " + recorded_text(r.recorded_at) + "  " + padded(shown(r.disk_name), 20) + "  " +
           source_text(r) + (volume.empty() ? "" : "  volume " + volume) + "  " + std::to_string(r.entry_count) +
           " entries  " + grouped(r.bytes_free) + " bytes free  " + outcome_text(r);
}

std::string list_json(const box::StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    box_export::Fields fields{
        {"disk", disk.number},        {"recorded_at", r.recorded_at},
        {"disk_name", r.disk_name},   {"source_path", r.source_path},
        {"station", r.station},       {"entry_count", r.entry_count},
        {"bytes_free", r.bytes_free}, {"outcome", std::string(box::outcome_name(r.outcome))},
    };
    if (r.outcome == box::Outcome::error) {
        fields.push_back({"error_number", r.error_number});
    }
    return box_export::json_object(fields);
}

std::string entry_line(const box::DiskEntry& entry)
{
    return padded(shown(entry.name), 8) + " " + padded(shown(entry.ext), 3) + " " +
           size_column(entry.size, entry.attributes) + "  " + dos_stamp_text(entry.date, entry.time) + "  " +
           box_export::attribute_letters(entry.attributes);
}

std::string tree_line(const box::TreeFile& file)
{
    return size_column(file.size, file.attributes) + "  " + dos_stamp_text(file.date, file.time) + "  " +
           box_export::attribute_letters(file.attributes) + "  " + shown(file.path);
}

std::string disk_listing(const box::StoredDisk& disk, bool tree)
{
    const box::DiskRecord& r = disk.record;
    std::string text = "Disk " + std::to_string(disk.number) + ": " + shown(r.disk_name) + "\n";
    text += "Recorded " + recorded_text(r.recorded_at) + " UTC by " + shown(r.program) +
            (r.station.empty() ? "" : " on " + shown(r.station)) + ", " + outcome_text(r) + "\n";
    text += "Source   " + (r.source_kind.empty() ? std::string() : shown(r.source_kind) + " ") + shown(r.source_path);
    if (r.source_size) {
        text += ", " + grouped(static_cast<std::int64_t>(*r.source_size)) + " bytes";
    }
    text += r.source_sha256.empty() ? "\n" : ", SHA-256 " + shown(r.source_sha256) + "\n";
    if (r.volume_label || r.volume_serial) {
        text += "Volume   " + shown(r.volume_label.value_or("")) +
                (r.volume_serial ? "  serial " + box_export::dos_serial(*r.volume_serial) : std::string()) + "\n";
    }
    text += "\n";
    // The names as the label program's listing screen shows them: six to a row.
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        text += padded(shown(r.entries[i].name), 8) + padded(shown(r.entries[i].ext), 5);
        text += (i % 6 == 5 || i + 1 == r.entries.size()) ? "\n" : "";
    }
    text += " " + std::to_string(r.entry_count) + " File(s)  " + grouped(r.bytes_free) + " Bytes free\n\n";
    // The volume label is the Volume line's, not a file's.
    for (const auto& entry : r.entries) {
        text += is_volume_label(entry.attributes) ? "" : entry_line(entry) + "\n";
    }
    if (!tree) {
        return text;
    }
    switch (r.tree_scope) {
    case box::TreeScope::none: text += "\nNo tree: recorded before trees were kept (rescan reads it)\n"; break;
    case box::TreeScope::root: text += "\nTree: the root alone (a real drive, read without --whole-device)\n"; break;
    case box::TreeScope::whole: text += "\nTree: " + std::to_string(r.tree.size()) + " entries\n"; break;
    }
    for (const auto& file : r.tree) {
        text += is_volume_label(file.attributes) ? "" : tree_line(file) + "\n";
    }
    std::size_t from = 0;
    while (from < r.tree_notes.size()) {
        const auto end = r.tree_notes.find('\n', from);
        text += "Note: " + shown(r.tree_notes.substr(from, end - from)) + "\n";
        from = end == std::string::npos ? r.tree_notes.size() : end + 1;
    }
    return text;
}

}  // namespace tagbox

namespace tagbox {
namespace {

std::string bases_text(const box::CopyGroup& group)
{
    std::string text;
    for (const auto basis : group.bases) {
        text += (text.empty() ? "" : ", ") + std::string(box::copy_basis_text(basis));
    }
    return text;
}

}  // namespace

std::string copy_group_text(const box::CopyGroup& group)
{
    std::string numbers;
    for (const auto& disk : group.disks) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(disk.number);
    }
    std::string text = numbers + ": " + bases_text(group) + "\n";
    for (const auto& disk : group.disks) {
        text += list_line(disk) + "\n";
    }
    return text;
}

std::string shared_file_text(const box::SharedFile& file)
{
    std::int64_t disks = 0;
    std::int64_t last = 0;
    for (const auto& place : file.places) {
        disks += disks == 0 || place.disk != last ? 1 : 0;
        last = place.disk;
    }
    std::string text = grouped(static_cast<std::int64_t>(file.size)) + " bytes  SHA-256 " + shown(file.sha256) +
                       "  on " + std::to_string(disks) + " disks\n";
    for (const auto& place : file.places) {
        char number[24];
        std::snprintf(number, sizeof number, "%5lld", static_cast<long long>(place.disk));
        text += std::string(number) + "  " + padded(shown(place.disk_name), 20) + "  " + shown(place.path) + "\n";
    }
    return text;
}

std::string copies_line(std::int64_t number, const box::CopyGroup& group)
{
    std::string others;
    for (const auto& disk : group.disks) {
        if (disk.number != number) {
            others += (others.empty() ? "" : ", ") + std::to_string(disk.number);
        }
    }
    return "Copies   " + others + " (" + bases_text(group) + ")\n";
}

}  // namespace tagbox
