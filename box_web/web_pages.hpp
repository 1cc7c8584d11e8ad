// The pages of tagbox serve, as plain HTML that works without scripts: the
// box at a glance with its boxes and its search box, the matches of a
// search a page at a time, a box's disks in slot order, the copies, a disk
// with its listing, tree and label at true size, the sign-in page. Every text from a disk, a user or an address goes
// through box_export::html_text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "box/box_store.hpp"

namespace box_web {

// One thing a search matched, with its disk: a root entry's NAME.EXT, a
// tree entry's path, or an archive member's path "in" its archive's.
struct FoundRow {
    std::int64_t disk = 0;
    std::string disk_name;
    std::string name;
    std::uint64_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

[[nodiscard]] FoundRow found_row(const box::StoredDisk& disk, const box::FoundMatch& match);

enum class SortBy { disk, name, size, date };

[[nodiscard]] std::optional<SortBy> sort_named(std::string_view name);
[[nodiscard]] std::string_view sort_name(SortBy sort);

inline constexpr std::size_t rows_a_page = 50;

struct Search {
    std::string query;  // as typed
    SortBy sort = SortBy::disk;
    std::size_t page = 1;  // from 1
};

// The rows of one page of a search's matches.
struct MatchesPage {
    std::vector<FoundRow> rows;
    std::size_t first = 0;             // the place of its first row among the matches, from 0
    std::optional<std::size_t> total;  // how many matched, when every match was read
    [[nodiscard]] bool more() const { return !total || first + rows.size() < *total; }
};

// Gathers the page of `search` from the matches in the catalogue's order,
// one at a time. In that order (SortBy::disk) it holds the page's rows and
// says to stop at the one after them, so that a search of many matches
// reads few; in another it keeps the best rows up to the page's end in a
// bounded heap and reads every match (and so has their count). A page past
// the last gives the last.
class PageGatherer {
public:
    explicit PageGatherer(const Search& search);
    // Takes the next match; false: the page is whole, read no further.
    bool take(FoundRow row);
    [[nodiscard]] MatchesPage page() &&;

private:
    struct Held {
        FoundRow row;
        std::size_t order = 0;  // its place in the catalogue's order
    };
    SortBy sort_;
    std::size_t offset_;
    std::size_t seen_ = 0;
    bool stopped_ = false;
    std::vector<FoundRow> rows_;  // in the catalogue's order: the page's
    std::vector<FoundRow> last_;  // and those of the last whole page before it
    std::vector<Held> heap_;      // sorted: the best offset + rows_a_page, the worst on top
};

// The disks in each box, by the box's name, and the boxes in name order.
struct BoxCount {
    std::string box;  // host bytes
    std::size_t disks = 0;
};

struct Glance {
    std::size_t disks = 0;
    std::optional<box::StoredDisk> last;  // the disk recorded last
    std::vector<BoxCount> boxes;
};

// `/`: the box at a glance, its boxes and the search box; with a search,
// its matches (the page of `search`), or why the words are no pattern.
[[nodiscard]] std::string home_page(const Glance& glance, const std::optional<Search>& search,
                                    const MatchesPage& matches, std::string_view problem);

// `/box/NAME`: the disks of one box in slot order.
[[nodiscard]] std::string box_page(std::string_view name, const std::vector<box::StoredDisk>& disks);

// `/dups`: the groups of records of one disk, each with what ties it;
// `/dups?disk=N` the group of the disk N alone.
[[nodiscard]] std::string copies_page(const std::vector<box::CopyGroup>& groups, std::optional<std::int64_t> disk);

// `/dups?files=1&page=N`: page N (from 1) of the files several disks hold,
// largest first, and whether more follow it.
[[nodiscard]] std::string shared_files_page(const std::vector<box::SharedFile>& files, std::size_t page, bool more);

// The reprint form of a disk page: where it prints and the form's token.
struct ReprintForm {
    std::string printer;
    std::string token;
};

// What a disk page shows beside the record: the other disks of the same
// image (the copies found without grouping the catalogue; the page links
// to the rest) and its changes.
struct DiskSurroundings {
    std::vector<box::StoredDisk> same_image;
    std::vector<box::DiskChange> changes;
};

// `/disk/N`: the disk's fields, its place, note, tags and copies, its
// listing, its tree with each archive's members, its description, its
// changes and its label.
[[nodiscard]] std::string disk_page(const box::StoredDisk& disk, const DiskSurroundings& around,
                                    const std::optional<ReprintForm>& reprint, std::string_view notice);

[[nodiscard]] std::string login_page(bool refused);
[[nodiscard]] std::string message_page(std::string_view title, std::string_view text);

// A query's value as it goes into a link: %XX for all but the unreserved.
[[nodiscard]] std::string url_encoded(std::string_view text);

// An SVG document as it goes inside a page: without its XML declaration.
[[nodiscard]] std::string inline_svg(std::string_view svg);

}  // namespace box_web
