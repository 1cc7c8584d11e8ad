// How tagbox shows a kept disk: its line in the list, the head of a found
// disk, and the listing of show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "box/box_store.hpp"

namespace tagbox {

// "    3  2024-05-01  GAMES 1          box3/disk3.img  41 entries  1,024 bytes free  labelled"
[[nodiscard]] std::string list_line(const box::StoredDisk& disk);
[[nodiscard]] std::string list_json(const box::StoredDisk& disk);
// "DBASE    EXE    123456  3-05-88  9:05a"
[[nodiscard]] std::string entry_line(const box::DiskEntry& entry);
// "   123456  3-05-88  9:05a  GAMES\DOOM\DOOM.EXE": an entry of a tree by its path.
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
// program's listing screen shows them; with `tree`, then every entry of its
// whole tree by its path, the members of each archive indented under it,
// its notes, or that the record holds none.
[[nodiscard]] std::string disk_listing(const box::StoredDisk& disk, bool tree = false);
// "Changes" and a line a change: when, by which station, what; nothing
// when there is none.
[[nodiscard]] std::string change_lines(const std::vector<box::DiskChange>& changes);

}  // namespace tagbox
