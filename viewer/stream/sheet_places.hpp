// Which place of which sheet the next label takes. A sheet of labels goes
// through the printer more than once, so the next free place is kept from
// one run to the next in LABELS.NXT beside DSET, a line for each
// destination and stock in the settings' kind of record: the destination
// as the operator gave it, the stock's name, the place and the sheet's
// number ("cups:Laser","letter-35","5","3" and CR LF). A line of the older
// form, without the destination ("letter-35","5","3"), holds for every
// destination that has no line of its own on that stock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/stream/label_split.hpp"
#include "viewer/stream/label_stock.hpp"

namespace viewer {

inline constexpr std::string_view next_place_file_name = "LABELS.NXT";

struct SheetMark {
    std::string stock;  // the stock's name
    int place = 1;      // the next free place, counted from 1
    int sheet = 1;      // the sheet's number, counted from the first run on this stock

    bool operator==(const SheetMark&) const = default;
};

struct PlaceLine {
    std::string destination;  // empty: any destination (a line of the older form)
    SheetMark mark;

    bool operator==(const PlaceLine&) const = default;
};

[[nodiscard]] std::string next_places_text(const std::vector<PlaceLine>& lines);
// The lines of a file; nothing when a line is not one. Blank lines are
// passed over; a line of the stock and the place alone is on sheet 1.
[[nodiscard]] std::optional<std::vector<PlaceLine>> parse_next_places(std::string_view text);

// A destination as a field can hold it: a double quote becomes a single
// one and a control character '?'.
[[nodiscard]] std::string destination_field(std::string_view destination);
// The destination's own line on `stock`, else the line of the older form
// for that stock.
[[nodiscard]] std::optional<SheetMark> mark_for(const std::vector<PlaceLine>& lines, std::string_view destination,
                                                std::string_view stock);
// A destination's kept --offset (--keep-offset): a line of its own whose
// stock field is "--offset X,Y", with place and sheet 1, so that a version
// that keeps no offset reads it as a mark of a stock that is never named and
// leaves it as it is. The offset's text, or nothing.
inline constexpr std::string_view kept_offset_mark = "--offset ";
[[nodiscard]] std::optional<std::string> kept_offset_for(const std::vector<PlaceLine>& lines,
                                                         std::string_view destination);
// Sets the destination's kept offset to `offset`, or takes it away.
void keep_offset(std::vector<PlaceLine>& lines, std::string_view destination, const std::optional<std::string>& offset);

// The destination's own line on the mark's stock set to it, added when
// there is none; the other lines stay as they are.
void set_mark(std::vector<PlaceLine>& lines, std::string_view destination, const SheetMark& mark);

// Where a run on `stock` starts: at place `start` when one is given (of
// sheet `sheet` when that is given too), else where the stored mark for
// the stock points, else at place 1 of sheet 1. A place beyond the sheet's
// last is place 1 of the next sheet.
[[nodiscard]] SheetMark starting_mark(const LabelStock& stock, const std::optional<SheetMark>& stored,
                                      std::optional<int> start, std::optional<int> sheet = std::nullopt);

// Where a disk of `labels` labels begins when the next free place is
// `next` (counted on from place 0 of the first sheet, `places` a sheet):
// there when they all fit on the rest of its sheet, else on the next
// sheet's first place. The sheet port and the sheet layout both place
// disks by it.
[[nodiscard]] int disk_start(int next, int labels, int places);

// "sheet 3 of letter-35: places 4-9 to queue Laser" ("place 4" for one).
[[nodiscard]] std::string sheet_note(std::string_view stock, int sheet, int first, int last,
                                     std::string_view destination);

}  // namespace viewer
