// How tagbox shows a kept disk: its line in the list, the head of a found
// disk, and the listing of show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "box/box_store.hpp"

namespace tagbox {

// Every line of tagbox writes a date as 1988-03-05 09:05 (the time a record
// was made in UTC), the attributes as box_export::attribute_letters() does
// ("R-S--A"), a serial number as 1A2B-3C4D, a folder's size as <DIR> and a
// volume label's as <VOL>.
// "    3  2024-05-01 12:34  GAMES 1               /home/ann/box3/disk3.img on desk2  volume GAMES  1A2B-3C4D
//  41 entries  1,024 bytes free  labelled"
[[nodiscard]] std::string list_line(const box::StoredDisk& disk);
[[nodiscard]] std::string list_json(const box::StoredDisk& disk);
// "DBASE    EXE    123456  1988-03-05 09:05  -----A"
[[nodiscard]] std::string entry_line(const box::DiskEntry& entry);
// "   123456  1988-03-05 09:05  -----A  GAMES\DOOM\DOOM.EXE": an entry of a tree by its path.
[[nodiscard]] std::string tree_line(const box::TreeFile& file);
// A line of a disk's text (its description) as a terminal or a pipe gets
// it: each tab set to the next column of eight, the control characters
// written as their escapes.
[[nodiscard]] std::string text_line(std::string_view line);
// "     4096  3-05-88  9:05a  DOOM/README.TXT in GAMES\DOOM.ZIP": a member of an
// archive by its path in the archive, and the archive's path on the disk.
[[nodiscard]] std::string member_line(const box::ArchiveMember& member);
// A match of a find as the line under its disk shows it: entry_line,
// tree_line or member_line.
[[nodiscard]] std::string found_line(const box::FoundMatch& match);
// The disk's fields, its description, and its entries as the label
// program's listing screen shows them, then each with its size, date, time
// and attributes (the volume label on the disk's Volume line, not among
// them); with `tree`, then every entry of its whole tree by its path, the
// members of each archive indented under it, its notes, or that the record
// holds none.
[[nodiscard]] std::string disk_listing(const box::StoredDisk& disk, bool tree = false);
// "Changes" and a line a change: when, by which station, what; nothing
// when there is none.
[[nodiscard]] std::string change_lines(const std::vector<box::DiskChange>& changes);

}  // namespace tagbox

namespace tagbox {

// A group of records of one disk: its head ("3, 12: the same image"), then
// each disk's line of the list.
[[nodiscard]] std::string copy_group_text(const box::CopyGroup& group);
// A file that several disks hold: its head ("   123,456 bytes  SHA-256 ...
// on 2 disks"), then each place ("       3  GAMES 1  GAMES\DOOM.EXE").
[[nodiscard]] std::string shared_file_text(const box::SharedFile& file);
// The line of show that names the disk's copies: "Copies   12, 40 (the same image)".
[[nodiscard]] std::string copies_line(std::int64_t number, const box::CopyGroup& group);

}  // namespace tagbox
