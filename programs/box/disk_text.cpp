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

std::string dos_date_text(std::uint16_t date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2d-%02d-%02d", (date >> 5) & 0x0F, date & 0x1F, (80 + (date >> 9)) % 100);
    return text;
}

std::string dos_time_text(std::uint16_t time)
{
    const int hours = time >> 11;
    const int hour = hours == 0 ? 12 : hours > 12 ? hours - 12 : hours;
    char text[16];
    std::snprintf(text, sizeof text, "%2d:%02d%c", hour, (time >> 5) & 0x3F, hours >= 12 ? 'p' : 'a');
    return text;
}

}  // namespace

std::string list_line(const box::StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    char number[24];
    std::snprintf(number, sizeof number, "%5lld", static_cast<long long>(disk.number));
    return std::string(number) + "  " + shown(r.recorded_at.substr(0, 10)) + "  " + padded(shown(r.disk_name), 20) +
           "  " + (r.source_path.empty() ? "-" : shown(r.source_path)) + "  " + std::to_string(r.entry_count) +
           " entries  " + grouped(r.bytes_free) + " bytes free  " + outcome_text(r);
}

std::string list_json(const box::StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    box_export::Fields fields{
        {"disk", disk.number},
        {"recorded_at", r.recorded_at},
        {"disk_name", r.disk_name},
        {"source_path", r.source_path},
        {"entry_count", r.entry_count},
        {"bytes_free", r.bytes_free},
        {"outcome", std::string(box::outcome_name(r.outcome))},
    };
    if (r.outcome == box::Outcome::error) {
        fields.push_back({"error_number", r.error_number});
    }
    return box_export::json_object(fields);
}

std::string entry_line(const box::DiskEntry& entry)
{
    char size[16];
    std::snprintf(size, sizeof size, "%9u", entry.size);
    return padded(shown(entry.name), 8) + " " + padded(shown(entry.ext), 3) + " " + size + "  " +
           dos_date_text(entry.date) + "  " + dos_time_text(entry.time);
}

std::string tree_line(const box::TreeFile& file)
{
    char size[16];
    std::snprintf(size, sizeof size, "%9u", file.size);
    const bool folder = (file.attributes & 0x10) != 0;
    return std::string(folder ? "    <DIR>" : size) + "  " + dos_date_text(file.date) + "  " +
           dos_time_text(file.time) + "  " + shown(file.path);
}

std::string disk_listing(const box::StoredDisk& disk, bool tree)
{
    const box::DiskRecord& r = disk.record;
    std::string text = "Disk " + std::to_string(disk.number) + ": " + shown(r.disk_name) + "\n";
    text += "Recorded " + shown(r.recorded_at) + " by " + shown(r.program) + ", " + outcome_text(r) + "\n";
    text += "Source   " + (r.source_kind.empty() ? std::string() : shown(r.source_kind) + " ") + shown(r.source_path);
    if (r.source_size) {
        text += ", " + grouped(static_cast<std::int64_t>(*r.source_size)) + " bytes";
    }
    text += r.source_sha256.empty() ? "\n" : ", SHA-256 " + shown(r.source_sha256) + "\n";
    if (r.volume_label || r.volume_serial) {
        char serial[16] = "";
        if (r.volume_serial) {
            std::snprintf(serial, sizeof serial, "%04X-%04X", *r.volume_serial >> 16, *r.volume_serial & 0xFFFF);
        }
        text += "Volume   " + shown(r.volume_label.value_or("")) +
                (r.volume_serial ? std::string("  serial ") + serial : "") + "\n";
    }
    text += "\n";
    // The names as the label program's listing screen shows them: six to a row.
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        text += padded(shown(r.entries[i].name), 8) + padded(shown(r.entries[i].ext), 5);
        text += (i % 6 == 5 || i + 1 == r.entries.size()) ? "\n" : "";
    }
    text += " " + std::to_string(r.entry_count) + " File(s)  " + grouped(r.bytes_free) + " Bytes free\n\n";
    for (const auto& entry : r.entries) {
        text += entry_line(entry) + "\n";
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
        text += tree_line(file) + "\n";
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
