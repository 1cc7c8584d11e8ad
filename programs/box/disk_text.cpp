#include "programs/box/disk_text.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>
#include <vector>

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

// Pads UTF-8 text with blanks to `width` characters (the shown text is
// valid UTF-8: a character is a byte that continues none).
std::string padded(const std::string& text, std::size_t width)
{
    const auto length = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    return length >= width ? text : text + std::string(width - length, ' ');
}

// The digits of `value` after blanks to `width`, or after zeros with
// `zeros`: what "%9u" and "%02d" write, without the format's parsing on
// every line of a long find.
std::string right_aligned(std::uint64_t value, std::size_t width, bool zeros = false)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    std::string text(length < width ? width - length : 0, zeros ? '0' : ' ');
    return text.append(digits, length);
}

std::string grouped(std::int64_t value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one with six
        // left and one with three left, giving 1,234,567.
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
    // Written digit by digit: a find writes one for each entry it matched.
    // The year has four digits (1980 to 2107), each other field two.
    std::string text = "0000-00-00 00:00";
    const auto put = [&](std::size_t at, unsigned value, std::size_t digits) {
        for (std::size_t i = digits; i-- > 0; value /= 10) {
            text[at + i] = static_cast<char>('0' + value % 10);
        }
    };
    put(0, 1980u + (date >> 9), 4);
    put(5, (date >> 5) & 0x0Fu, 2);
    put(8, date & 0x1Fu, 2);
    put(11, time >> 11, 2);
    put(14, (time >> 5) & 0x3Fu, 2);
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
    return (attributes & 0x10) != 0 ? "    <DIR>" : (attributes & 0x08) != 0 ? "    <VOL>" : right_aligned(size, 9);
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

std::string description_lines(const std::string& description)
{
    std::string text = "Description\n";
    std::size_t from = 0;
    while (from < description.size()) {
        const auto end = std::min(description.find('\n', from), description.size());
        text += "  " + text_line(std::string_view(description).substr(from, end - from)) + "\n";
        from = end + 1;
    }
    return text;
}

// "  BOX3/7" after a disk's line when it sits in a box.
std::string place_words(const box::DiskRecord& r)
{
    return r.box.empty() ? std::string() : "  " + shown(box::place_text(r.box, r.slot));
}

// The lines of show for where the disk sits, its name on the label when it
// was renamed after, its note and its tags.
std::string place_lines(const box::DiskRecord& r)
{
    std::string text;
    if (!r.box.empty()) {
        text += "Place    " + shown(box::place_text(r.box, r.slot)) + "\n";
    }
    if (!r.printed_name.empty() && r.printed_name != r.disk_name) {
        text += "Label    printed as " + shown(r.printed_name) + "\n";
    }
    if (!r.note.empty()) {
        text += "Note     " + shown(r.note) + "\n";
    }
    if (!r.tags.empty()) {
        text += "Tags    ";
        for (const auto& tag : r.tags) {
            text += " " + shown(tag);
        }
        text += "\n";
    }
    return text;
}

// A member's size, date and time in the tree's columns, and blanks where
// a tree entry's attributes stand: an archive keeps none of DOS's.
std::string member_figures(const box::ArchiveMember& member)
{
    return std::string(member.folder ? "    <DIR>" : right_aligned(member.size, 9)) + "  " +
           dos_stamp_text(member.date, member.time) + "        ";
}

// A member of an archive under the archive's line: its figures in the
// tree's columns and its path inside the archive, indented by `depth`.
std::string tree_member_line(const box::ArchiveMember& member, std::size_t depth)
{
    return member_figures(member) + std::string(2 * depth, ' ') + shown(member.path);
}

// The source and the station that read it: "/home/ann/box/disk3.img on desk2".
std::string source_text(const box::DiskRecord& r)
{
    return (r.source_path.empty() ? std::string("-") : shown(r.source_path)) +
           (r.station.empty() ? std::string() : " on " + shown(r.station));
}

}  // namespace

std::string text_line(std::string_view line)
{
    constexpr std::size_t tab_width = 8;
    std::string text;
    std::size_t column = 0;
    for (const char32_t c : box::code_points(line)) {
        if (c == U'\t') {
            const std::size_t blanks = tab_width - column % tab_width;
            text.append(blanks, ' ');
            column += blanks;
        } else {
            box::append_utf8(text, c);
            ++column;
        }
    }
    return shown(text);
}

std::string list_line(const box::StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    const std::string number = right_aligned(static_cast<std::uint64_t>(disk.number), 5);
    const std::string volume = volume_text(r);
    return number + "  " + recorded_text(r.recorded_at) + "  " + padded(shown(r.disk_name), 20) + "  " +
           source_text(r) + (volume.empty() ? "" : "  volume " + volume) + "  " + std::to_string(r.entry_count) +
           " entries  " + grouped(r.bytes_free) + " bytes free  " + outcome_text(r) + place_words(r);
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
    fields.push_back({"box", r.box});
    fields.push_back({"slot", r.slot ? std::optional<std::int64_t>(*r.slot) : std::nullopt});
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

std::string member_line(const box::ArchiveMember& member)
{
    return member_figures(member) + shown(member.path) + " in " + shown(member.archive_path);
}

std::string found_line(const box::FoundMatch& match)
{
    struct Line {
        std::string operator()(const box::DiskEntry& entry) const { return entry_line(entry); }
        std::string operator()(const box::TreeFile& file) const { return tree_line(file); }
        std::string operator()(const box::ArchiveMember& member) const { return member_line(member); }
    };
    return std::visit(Line{}, match);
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
    if (!r.description.empty()) {
        text += description_lines(r.description);
    }
    text += place_lines(r);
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
    const auto members = box::members_in_tree_order(r);
    auto next = members.begin();
    for (std::size_t i = 0; i <= r.tree.size(); ++i) {
        if (i < r.tree.size() && !is_volume_label(r.tree[i].attributes)) {
            text += tree_line(r.tree[i]) + "\n";
        }
        const std::string* archive = nullptr;  // of an archive the tree does not hold, named above its members
        for (; next != members.end() && next->after == i; ++next) {
            if (i == r.tree.size() && (archive == nullptr || *archive != next->member->archive_path)) {
                archive = &next->member->archive_path;
                text += "Members of " + shown(*archive) + "\n";
            }
            text += tree_member_line(*next->member, next->depth) + "\n";
        }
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

std::string change_lines(const std::vector<box::DiskChange>& changes)
{
    if (changes.empty()) {
        return {};
    }
    std::string text = "\nChanges\n";
    for (const auto& change : changes) {
        text += shown(change.at) + "  " + shown(change.station) + "  " + shown(change.what) + "\n";
    }
    return text;
}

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
        text += right_aligned(static_cast<std::uint64_t>(place.disk), 5) + "  " + padded(shown(place.disk_name), 20) +
                "  " + shown(place.path) + "\n";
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
