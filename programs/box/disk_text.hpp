// How tagbox shows a kept disk: its line in the list, the head of a found
// disk, and the listing of show.
#pragma once

#include <string>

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
// The disk's fields, and its entries as the label program's listing screen
// shows them, then each with its size, date, time and attributes (the
// volume label on the disk's Volume line, not among them); with `tree`,
// then every entry of its whole tree by its path, its notes, or that the
// record holds none.
[[nodiscard]] std::string disk_listing(const box::StoredDisk& disk, bool tree = false);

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
