// Which place of which sheet the next label takes. A sheet of labels goes
// through the printer more than once, so the next free place is kept from
// one run to the next in LABELS.NXT beside DSET: the stock's name, the
// place and the sheet's number, as one record of the settings' kind
// ("letter-35","5","3" and CR LF).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "viewer/label_split.hpp"
#include "viewer/label_stock.hpp"

namespace viewer {

inline constexpr std::string_view next_place_file_name = "LABELS.NXT";

struct SheetMark {
    std::string stock;  // the stock's name
    int place = 1;      // the next free place, counted from 1
    int sheet = 1;      // the sheet's number, counted from the first run on this stock

    bool operator==(const SheetMark&) const = default;
};

[[nodiscard]] std::string next_place_record(const SheetMark& mark);
// The mark in a record; nothing when the text is not one. A record of the
// stock and the place alone is on sheet 1.
[[nodiscard]] std::optional<SheetMark> parse_next_place(std::string_view text);

// Where a run on `stock` starts: at place `start` when one is given, else
// where the stored mark for the same stock points, else at place 1 of sheet
// 1. A place beyond the sheet's last is place 1 of the next sheet.
[[nodiscard]] SheetMark starting_mark(const LabelStock& stock, const std::optional<SheetMark>& stored,
                                      std::optional<int> start);

// Where a disk of `labels` labels begins when the next free place is
// `next` (counted on from place 0 of the first sheet, `places` a sheet):
// there when they all fit on the rest of its sheet, else on the next
// sheet's first place. The sheet port and the sheet layout both place
// disks by it.
[[nodiscard]] int disk_start(int next, int labels, int places);

// The sheets for labels of `size` when none is named: Letter ones, or A4
// ones for a printer whose paper is A4.
[[nodiscard]] const LabelStock& default_sheet_stock(LabelSize size, bool a4);

// "sheet 3 of letter-35: places 4-9 to queue Laser" ("place 4" for one).
[[nodiscard]] std::string sheet_note(std::string_view stock, int sheet, int first, int last,
                                     std::string_view destination);

}  // namespace viewer
