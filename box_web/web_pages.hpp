// The pages of tagbox serve, as plain HTML that works without scripts: the
// box at a glance with its search box, the matches of a search a page at a
// time, a disk with its listing and its label at true size, the sign-in
// page. Every text from a disk, a user or an address goes through
// box_export::html_text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "box/box_store.hpp"

namespace box_web {

// One entry a search matched, with its disk.
struct FoundRow {
    std::int64_t disk = 0;
    std::string disk_name;
    box::DiskEntry entry;
};

enum class SortBy { disk, name, size, date };

[[nodiscard]] std::optional<SortBy> sort_named(std::string_view name);
[[nodiscard]] std::string_view sort_name(SortBy sort);

inline constexpr std::size_t rows_a_page = 50;

struct Search {
    std::string query;  // as typed
    SortBy sort = SortBy::disk;
    std::size_t page = 1;  // from 1
};

// The rows in the order of `sort` (the order found within equals).
void sort_rows(std::vector<FoundRow>& rows, SortBy sort);

struct Glance {
    std::size_t disks = 0;
    std::optional<box::StoredDisk> last;  // the disk recorded last
};

// `/`: the box at a glance and the search box; with a search, its matches
// (the page of `search`), or why the words are no pattern.
[[nodiscard]] std::string home_page(const Glance& glance, const std::optional<Search>& search,
                                    const std::vector<FoundRow>& rows, std::string_view problem);

// The reprint form of a disk page: where it prints and the form's token.
struct ReprintForm {
    std::string printer;
    std::string token;
};

// `/disk/N`: the disk's fields, its listing and its label.
[[nodiscard]] std::string disk_page(const box::StoredDisk& disk, const std::optional<ReprintForm>& reprint,
                                    std::string_view notice);

[[nodiscard]] std::string login_page(bool refused);
[[nodiscard]] std::string message_page(std::string_view title, std::string_view text);

// A query's value as it goes into a link: %XX for all but the unreserved.
[[nodiscard]] std::string url_encoded(std::string_view text);

// An SVG document as it goes inside a page: without its XML declaration.
[[nodiscard]] std::string inline_svg(std::string_view svg);

}  // namespace box_web
