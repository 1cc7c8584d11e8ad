/*
 * Builds each page as one HTML string: a page function joins a body from small row and link
 * helpers, and page() wraps it in the head, the stylesheet and the navigation. A search takes a
 * longer path: found_row flattens each match into a row, PageGatherer::take collects the rows, and
 * its page() yields the MatchesPage that home_page hands to results. The caller must feed take the
 * matches in the catalogue's order, stop when it returns false, and only then call page() once.
 * Apart from a gatherer's own members there is no state that changes between calls.
 */
#include "box_web/web_pages.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <tuple>

#include "box_export/box_exports.hpp"
#include "box_export/label_picture.hpp"

namespace box_web {
namespace {

using box_export::html_text;

// Ties a sort order to its word in a link and to its column heading, so that sort_named, sort_name
// and the table of matches cannot disagree.
struct SortColumn {
    SortBy sort;
    std::string_view name;
    std::string_view heading;
};

// The order here is the order of the headings in results, whose cells are written by hand as disk,
// name, size, date: move one and the other must follow. The first entry is also what sort_name
// falls back on.
constexpr std::array sort_columns{
    SortColumn{SortBy::disk, "disk", "Disk"},
    SortColumn{SortBy::name, "name", "Name"},
    SortColumn{SortBy::size, "size", "Size"},
    SortColumn{SortBy::date, "date", "Date"},
};

// One small stylesheet: light, and a label's picture at its true size in
// print as on screen (the SVG's own units are points).
constexpr std::string_view style = R"(<style>
body { font-family: sans-serif; margin: 1.5em; color: #111; background: #fff; }
table { border-collapse: collapse; }
td, th { border: 1px solid #bbb; padding: 0.1em 0.5em; text-align: left; }
td.n, th.n { text-align: right; }
nav a, p.pages a { margin-right: 1em; }
figure.label svg { border: 1px solid #ddd; }
td.m1 { padding-left: 2em; } td.m2 { padding-left: 3.5em; } td.m3 { padding-left: 5em; }
table.boxes { margin: 1em 0; }
form { margin: 1em 0; }
@media print { nav, form { display: none; } a { color: inherit; text-decoration: none; } }
</style>
)";

// Escapes the title but puts the body in as it stands. Callers therefore pass the title raw, since
// an escaped one would be escaped twice, and must have escaped every text inside the body
// themselves.
std::string page(std::string_view title, std::string_view body)
{
    std::string text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    text += html_text(title);
    text += "</title>\n";
    text += style;
    text +=
        "</head>\n<body>\n<nav><a href=\"/\">Box catalogue</a><a href=\"/export.html\">Export as HTML</a>"
        "<a href=\"/export.csv\">CSV</a><a href=\"/export.json\">JSON</a><a href=\"/dups\">Copies</a></nav>\n";
    text += body;
    text += "</body>\n</html>\n";
    return text;
}

// The query is written back into the field, so the words stay there to be edited after a search.
// The form sends q alone, with neither sort nor page, so a new search does not inherit the place
// reached in the old one.
std::string search_form(std::string_view query)
{
    return "<form method=\"get\" action=\"/\"><label for=\"q\">Find files</label> <input id=\"q\" name=\"q\" "
           "type=\"search\" value=\"" +
           html_text(query) +
           "\" placeholder=\"*.EXE, GAME?.*, DBASE\"> <button type=\"submit\">Find</button></form>\n";
}

std::string disk_name(std::string_view name)
{
    return name.empty() ? std::string("(no name)") : html_text(name);
}

// The dot is written only when there is an extension: README stays README, not "README.".
std::string entry_name(const box::DiskEntry& entry)
{
    return html_text(entry.ext.empty() ? entry.name : entry.name + "." + entry.ext);
}

// The ampersands are written as entities because the link goes straight into an href. The query
// *.EXE by size, page 2, gives /?q=%2A.EXE&amp;sort=size&amp;page=2.
std::string search_link(const Search& search, SortBy sort, std::size_t page_number)
{
    return "/?q=" + url_encoded(search.query) + "&amp;sort=" + std::string(sort_name(sort)) +
           "&amp;page=" + std::to_string(page_number);
}

std::string results(const Search& search, const MatchesPage& matches)
{
    if (matches.rows.empty()) {
        return "<p>No file matches.</p>\n";
    }
    // The gatherer counts from 0 and the reader from 1: with first at 50 and 50 rows, the text
    // says 51 to 100.
    const std::size_t first = matches.first + 1;
    const std::size_t last = matches.first + matches.rows.size();
    // Taken from the rows that came back, not from search.page: a page number past the end is
    // answered with the last page, and the links below must start from the page really shown.
    const std::size_t shown_page = matches.first / rows_a_page + 1;
    std::string text = "<p class=\"count\">";
    // The total is known only when the gatherer read every match. Without it the text can say no
    // more than that others follow.
    if (matches.total) {
        text += std::to_string(*matches.total) + (*matches.total == 1 ? " file" : " files") + " match; " +
                std::to_string(first) + " to " + std::to_string(last) + " shown.";
    } else {
        text += "Matches " + std::to_string(first) + " to " + std::to_string(last) + " shown; more follow.";
    }
    text += "</p>\n<table>\n<tr>";
    for (const auto& column : sort_columns) {
        const bool numeric = column.sort == SortBy::size;
        text += numeric ? "<th class=\"n\">" : "<th>";
        // The column in use is marked and not linked. The others link to page 1, because a page
        // number means nothing once the order changes.
        if (column.sort == search.sort) {
            text += std::string(column.heading) + " &#9660;";
        } else {
            text += "<a href=\"" + search_link(search, column.sort, 1) + "\">" + std::string(column.heading) + "</a>";
        }
        text += "</th>";
    }
    text += "</tr>\n";
    for (const auto& row : matches.rows) {
        const std::string disk = std::to_string(row.disk);
        // A braced list in a range for must deduce one element type, which is why the bare
        // literals are wrapped in std::string.
        for (const std::string& part :
             {"<tr><td><a href=\"/disk/" + disk + "\">", disk, std::string(". "), disk_name(row.disk_name),
              std::string("</a></td><td>"), html_text(row.name), std::string("</td><td class=\"n\">"),
              std::to_string(row.size), std::string("</td><td>"), box_export::iso_date(row.date), std::string(" "),
              box_export::iso_time(row.time), std::string("</td></tr>\n")}) {
            text += part;
        }
    }
    text += "</table>\n";
    if (shown_page > 1 || matches.more()) {
        text += "<p class=\"pages\">Page " + std::to_string(shown_page);
        if (matches.total) {
            // Rounds up: 101 matches at 50 a page give (101 + 49) / 50 = 3 pages, while 100 give
            // 2.
            text += " of " + std::to_string((*matches.total + rows_a_page - 1) / rows_a_page);
        }
        text += ": ";
        if (shown_page > 1) {
            text += "<a rel=\"prev\" href=\"" + search_link(search, search.sort, shown_page - 1) + "\">Previous</a>";
        }
        if (matches.more()) {
            text += "<a rel=\"next\" href=\"" + search_link(search, search.sort, shown_page + 1) + "\">Next</a>";
        }
        text += "</p>\n";
    }
    return text;
}

// A disk as a link to its page: "12. GAMES".
std::string disk_link(std::int64_t number, std::string_view name)
{
    const std::string text = std::to_string(number);
    return "<a href=\"/disk/" + text + "\">" + text + ". " + disk_name(name) + "</a>";
}

std::string box_link(std::string_view box)
{
    // The name is encoded twice over, each for its place: percent-encoded in the path, so that a
    // slash in it becomes %2F and does not start another path segment, and HTML-escaped in the
    // text.
    return "<a href=\"/box/" + url_encoded(box) + "\">" + html_text(box) + "</a>";
}

std::string source_text(const box::DiskRecord& r)
{
    // Joined first and escaped as a whole; a record without a kind shows the path with no leading
    // space.
    return html_text(r.source_kind.empty() ? r.source_path : r.source_kind + " " + r.source_path);
}

std::string bases_text(const std::vector<box::CopyBasis>& bases)
{
    std::string text;
    for (const auto basis : bases) {
        // The separator goes before every name but the first, so no comma trails. The joined text
        // is escaped once at the end.
        text += (text.empty() ? "" : ", ") + std::string(box::copy_basis_text(basis));
    }
    return html_text(text);
}

// The text of a description or a note as lines: the lines kept, escaped.
std::string lines_block(std::string_view text)
{
    return "<pre>" + html_text(text) + "</pre>\n";
}

// The whole tree, each archive's members after its entry, indented by
// their depth; those of an archive the tree does not hold under its path.
std::string tree_table(const box::DiskRecord& r)
{
    std::string text =
        "<h2>Tree</h2>\n<table class=\"tree\">\n<tr><th>Path</th><th class=\"n\">Size</th><th>Date</th><th "
        "class=\"n\">Attr</th></tr>\n";
    // The members are merged into the tree in one forward pass, so their `after` indexes must not
    // decrease: one lower than the current row would hold up all that follow it.
    const auto members = box::members_in_tree_order(r);
    auto next = members.begin();
    const std::string* archive = nullptr;
    // Runs one turn past the last entry. With 3 entries, a member with `after` 1 follows the
    // second row, and those with `after` 3 come out in the extra turn, which writes no entry row
    // of its own.
    for (std::size_t i = 0; i <= r.tree.size(); ++i) {
        if (i < r.tree.size()) {
            const auto& f = r.tree[i];
            text += "<tr><td>" + html_text(f.path) + "</td><td class=\"n\">" + std::to_string(f.size) + "</td><td>" +
                    box_export::iso_date(f.date) + " " + box_export::iso_time(f.time) + "</td><td class=\"n\">" +
                    std::to_string(int{f.attributes}) + "</td></tr>\n";
        }
        for (; next != members.end() && next->after == i; ++next) {
            const auto& m = *next->member;
            // Only in the extra turn does a member lack its archive's row above it, so a heading
            // row stands in. `archive` remembers the last one headed, which gives one heading for
            // each run of members of the same archive.
            if (i == r.tree.size() && (archive == nullptr || *archive != m.archive_path)) {
                archive = &m.archive_path;
                text += "<tr><td>" + html_text(m.archive_path) +
                        " (not in the tree)</td><td></td><td></td><td></td></tr>\n";
            }
            // The stylesheet has indents for m1 to m3 only, so deeper members share the third. The
            // explicit type of std::min lets the depth be compared with the literal 3.
            text += "<tr class=\"member\"><td class=\"m" + std::to_string(std::min<std::size_t>(next->depth, 3)) +
                    "\">" + html_text(m.path) + "</td><td class=\"n\">" +
                    (m.folder ? std::string("&lt;DIR&gt;") : std::to_string(m.size)) + "</td><td>" +
                    box_export::iso_date(m.date) + " " + box_export::iso_time(m.time) + "</td><td></td></tr>\n";
        }
    }
    text += "</table>\n";
    if (!r.tree_notes.empty()) {
        text += lines_block(r.tree_notes);
    }
    return text;
}

// A disk's copies: the disks of the same image, linked, and the link to
// the page of all its copies.
std::string copies_row(std::int64_t disk, const std::vector<box::StoredDisk>& same_image)
{
    // Bounds the row for an image recorded many times: of 23 disks, 20 are linked and " and 3
    // more" follows.
    constexpr std::size_t most_linked = 20;
    std::string links;
    for (std::size_t i = 0; i < same_image.size() && i < most_linked; ++i) {
        links += (links.empty() ? "" : ", ") + disk_link(same_image[i].number, same_image[i].record.disk_name);
    }
    if (same_image.size() > most_linked) {
        links += " and " + std::to_string(same_image.size() - most_linked) + " more";
    }
    // With no disk of the same image the row is just the link to the copies page, without the
    // explanation.
    if (!links.empty()) {
        links += " (the same image); ";
    }
    return links + "<a href=\"/dups?disk=" + std::to_string(disk) + "\">all its copies</a>";
}

// Neither argument is escaped here, since values may hold links. The caller escapes any plain text
// before passing it.
std::string field_row(std::string_view name, std::string_view value)
{
    return "<tr><th>" + std::string(name) + "</th><td>" + std::string(value) + "</td></tr>\n";
}

}  // namespace

// The match is exact, case included. An unknown or empty name gives nullopt, and the caller
// chooses what to do then.
std::optional<SortBy> sort_named(std::string_view name)
{
    for (const auto& column : sort_columns) {
        if (column.name == name) {
            return column.sort;
        }
    }
    return std::nullopt;
}

// The inverse of sort_named. The view points at a string literal in the table, so it stays valid
// for the whole run. A value outside the table gives the first name, "disk".
std::string_view sort_name(SortBy sort)
{
    for (const auto& column : sort_columns) {
        if (column.sort == sort) {
            return column.name;
        }
    }
    return sort_columns.front().name;
}

// The texts are copied raw, because the rows are also compared by name while gathering; results
// escapes them when it writes them out.
FoundRow found_row(const box::StoredDisk& disk, const box::FoundMatch& match)
{
    FoundRow row{disk.number, disk.record.disk_name, {}, 0, 0, 0};
    if (const auto* entry = std::get_if<box::DiskEntry>(&match)) {
        row.name = entry->ext.empty() ? entry->name : entry->name + "." + entry->ext;
        row.size = entry->size;
        row.date = entry->date;
        row.time = entry->time;
    } else if (const auto* file = std::get_if<box::TreeFile>(&match)) {
        row.name = file->path;
        row.size = file->size;
        row.date = file->date;
        row.time = file->time;
    } else {
        // The last alternative is taken without a test: std::get throws std::bad_variant_access
        // should the variant ever hold another type, so a new kind of match needs its own branch
        // above.
        const auto& member = std::get<box::ArchiveMember>(match);
        row.name = member.path + " in " + member.archive_path;
        row.size = member.size;
        row.date = member.date;
        row.time = member.time;
    }
    return row;
}

namespace {

// Before, in the order of `sort`: equals in the catalogue's order.
bool sorted_before(SortBy sort, const FoundRow& a, std::size_t a_order, const FoundRow& b, std::size_t b_order)
{
    // Each order is ascending, and each equal pair falls through to the catalogue's order. As no
    // two matches share an order number, no two rows ever tie, which matters because heap sorting
    // does not keep equals in place.
    switch (sort) {
    case SortBy::disk: break;
    case SortBy::name:
        if (a.name != b.name) {
            // A comparison byte by byte, so in ASCII the capitals come before all the small
            // letters.
            return a.name < b.name;
        }
        break;
    case SortBy::size:
        if (a.size != b.size) {
            return a.size < b.size;
        }
        break;
    case SortBy::date:
        if (a.date != b.date || a.time != b.time) {
            // The date decides and the time only breaks its ties; both are compared as the plain
            // numbers stored.
            return std::tie(a.date, a.time) < std::tie(b.date, b.time);
        }
        break;
    }
    return a_order < b_order;
}

}  // namespace

// Pages count from 1, and the caller must not pass 0, from which the subtraction would wrap
// around. Page 1 gives offset 0 and page 3 gives 100. The cap on the page number keeps both this
// product and the later offset_ + rows_a_page from overflowing.
PageGatherer::PageGatherer(const Search& search)
    : sort_(search.sort),
      // A page number past any count is the last page all the same.
      offset_((std::min(search.page, std::numeric_limits<std::size_t>::max() / rows_a_page) - 1) * rows_a_page)
{
}

bool PageGatherer::take(FoundRow row)
{
    // Every call is counted, even for a row that is then dropped, since the count becomes the
    // total.
    const std::size_t order = seen_++;
    if (sort_ == SortBy::disk) {
        // For page 2 the offset is 50: orders 50 to 99 are kept and order 100 ends the reading.
        // That row is not kept; it only proves that another page exists.
        if (order >= offset_ + rows_a_page) {
            stopped_ = true;  // the one after the page: there are more
            return false;
        }
        if (order >= offset_) {
            rows_.push_back(std::move(row));
        } else {
            // Until the page is reached, the rows of the current earlier page are kept in case the
            // matches end first. Clearing at each multiple of 50 leaves one page at most: if page
            // 9 is asked for and there are 120 matches, orders 100 to 119 remain.
            if (order % rows_a_page == 0) {
                last_.clear();
            }
            last_.push_back(std::move(row));
        }
        return true;
    }
    // The standard heap functions keep the greatest element on top. Under this order that is the
    // row sorting last, the first to go when a better one arrives.
    const auto worse = [this](const Held& a, const Held& b) {
        return sorted_before(sort_, a.row, a.order, b.row, b.order);
    };
    // Rows before the page must be held too, as a later match may push any of them onto it or off
    // it. The heap thus grows with the page number: up to 150 rows for page 3.
    if (heap_.size() == offset_ + rows_a_page) {
        // The newcomer sorts after everything held, so it cannot be on the page. It still returns
        // true, because a later match may sort earlier.
        if (!sorted_before(sort_, row, order, heap_.front().row, heap_.front().order)) {
            return true;
        }
        // pop_heap moves the worst row to the back, where the new one overwrites it; the push_heap
        // below then restores the heap. Without the pop, a row that belongs would be overwritten.
        std::pop_heap(heap_.begin(), heap_.end(), worse);
        heap_.back() = Held{std::move(row), order};
    } else {
        heap_.push_back(Held{std::move(row), order});
    }
    std::push_heap(heap_.begin(), heap_.end(), worse);
    return true;
}

// Moves the rows out of the gatherer, hence callable only on an rvalue, as in
// std::move(gatherer).page().
MatchesPage PageGatherer::page() &&
{
    MatchesPage page;
    // After an early stop, seen_ is only a lower bound, so the total stays unset and more()
    // answers true.
    if (!stopped_) {
        page.total = seen_;
    }
    // Where the last page starts: 120 matches give 119 / 50 * 50 = 100. Subtracting 1 first makes
    // 100 matches give 50 and not an empty page at 100; zero is taken apart because it would wrap.
    const std::size_t last_first = seen_ == 0 ? 0 : (seen_ - 1) / rows_a_page * rows_a_page;
    if (sort_ == SortBy::disk) {
        // Matches were seen but none reached the page, so it lies past the end, and the last page
        // kept on the way is given in its place.
        if (rows_.empty() && seen_ > 0) {
            page.rows = std::move(last_);
            page.first = last_first;
        } else {
            page.rows = std::move(rows_);
            page.first = offset_;
        }
        return page;
    }
    // Must use the same order the heap was built with. It leaves the best row first, so an index
    // in the heap is a place among the sorted matches.
    std::sort_heap(heap_.begin(), heap_.end(), [this](const Held& a, const Held& b) {
        return sorted_before(sort_, a.row, a.order, b.row, b.order);
    });
    // When the page lies past the end, the heap never filled and holds every match, so starting at
    // last_first gives the last page. Otherwise its size ends the loop at the page's end.
    page.first = std::min(offset_, last_first);
    for (std::size_t i = page.first; i < heap_.size(); ++i) {
        page.rows.push_back(std::move(heap_[i].row));
    }
    return page;
}

std::string home_page(const Glance& glance, const std::optional<Search>& search, const MatchesPage& matches,
                      std::string_view problem)
{
    std::string body = "<h1>Box catalogue</h1>\n<p>" + std::to_string(glance.disks) +
                       (glance.disks == 1 ? " disk" : " disks") + " in the box";
    if (glance.last) {
        body += "; the last recorded: " + disk_link(glance.last->number, glance.last->record.disk_name) + ", " +
                html_text(glance.last->record.recorded_at);
    }
    body += ".</p>\n";
    if (!glance.boxes.empty()) {
        body += "<table class=\"boxes\">\n<tr><th>Box</th><th class=\"n\">Disks</th></tr>\n";
        for (const auto& one : glance.boxes) {
            body +=
                "<tr><td>" + box_link(one.box) + "</td><td class=\"n\">" + std::to_string(one.disks) + "</td></tr>\n";
        }
        body += "</table>\n";
    }
    // On a plain visit there is no search, and the field is empty.
    body += search_form(search ? search->query : std::string_view{});
    // A problem takes the place of the matches, which are then not looked at; without a search
    // they are ignored as well.
    if (!problem.empty()) {
        body += "<p role=\"alert\">" + html_text(problem) + "</p>\n";
    } else if (search) {
        body += results(*search, matches);
    }
    return page(search ? "Find " + search->query : std::string("Box catalogue"), body);
}

std::string box_page(std::string_view name, const std::vector<box::StoredDisk>& disks)
{
    std::string body = "<h1>Box " + html_text(name) + "</h1>\n<p>" + std::to_string(disks.size()) +
                       (disks.size() == 1 ? " disk" : " disks") + " in slot order.</p>\n";
    body +=
        "<table class=\"box\">\n<tr><th class=\"n\">Slot</th><th>Disk</th><th>Source</th><th "
        "class=\"n\">Entries</th><th>Recorded</th></tr>\n";
    // The rows come out in the order given: the slot order promised above is the caller's to
    // supply. A disk without a slot gets an empty cell.
    for (const auto& disk : disks) {
        const auto& r = disk.record;
        body += "<tr><td class=\"n\">" + (r.slot ? std::to_string(*r.slot) : std::string()) + "</td><td>" +
                disk_link(disk.number, r.disk_name) + "</td><td>" + source_text(r) + "</td><td class=\"n\">" +
                std::to_string(r.entry_count) + "</td><td>" + html_text(r.recorded_at) + "</td></tr>\n";
    }
    body += "</table>\n";
    return page("Box " + std::string(name), body);
}

std::string copies_page(const std::vector<box::CopyGroup>& all, std::optional<std::int64_t> disk)
{
    std::vector<box::CopyGroup> of_disk;
    if (disk) {
        // A group is kept whole as soon as the disk is in it, so the page shows its copies beside
        // it. A disk may appear in several groups.
        for (const auto& group : all) {
            if (std::any_of(group.disks.begin(), group.disks.end(),
                            [&](const box::StoredDisk& one) { return one.number == *disk; })) {
                of_disk.push_back(group);
            }
        }
    }
    // Both sides are lvalues, so this binds a reference and the full list is not copied. of_disk
    // is declared outside the block above so that it outlives it.
    const auto& groups = disk ? of_disk : all;
    const std::string title = disk ? "Copies of disk " + std::to_string(*disk) : std::string("Copies");
    // The title needs no escaping in the heading: it is made of fixed words and a number.
    std::string body = "<h1>" + title + "</h1>\n";
    if (groups.empty()) {
        body += disk ? "<p>Disk " + std::to_string(*disk) + " is recorded once.</p>\n"
                     : std::string("<p>No disk is recorded twice.</p>\n");
    } else {
        body += "<p>" + std::to_string(groups.size()) + (groups.size() == 1 ? " disk is" : " disks are") +
                " recorded more than once.</p>\n<table class=\"copies\">\n<tr><th>Records</th><th>The same</th></tr>\n";
        for (const auto& group : groups) {
            std::string links;
            for (const auto& one : group.disks) {
                links += (links.empty() ? "" : ", ") + disk_link(one.number, one.record.disk_name);
            }
            body += "<tr><td>" + links + "</td><td>" + bases_text(group.bases) + "</td></tr>\n";
        }
        body += "</table>\n";
    }
    if (disk) {
        body += "<p><a href=\"/dups\">All the copies</a></p>\n";
    }
    body += "<p><a href=\"/dups?files=1\">The files that several disks hold</a></p>\n";
    return page(title, body);
}

std::string shared_files_page(const std::vector<box::SharedFile>& files, std::size_t page_number, bool more)
{
    std::string body = "<h1>Files on several disks</h1>\n";
    if (files.empty()) {
        // An empty page after the first means only that the list has ended, not that no file is
        // shared.
        body += page_number > 1 ? "<p>No more files.</p>\n" : "<p>No file is on more than one disk.</p>\n";
    } else {
        // Relies on the caller cutting the list into pages of rows_a_page: page 3 with 7 files
        // reads 101 to 107.
        const std::size_t first = (page_number - 1) * rows_a_page + 1;
        body += "<p class=\"count\">Files " + std::to_string(first) + " to " +
                std::to_string(first + files.size() - 1) + ", largest first.</p>\n";
        body +=
            "<table class=\"shared\">\n<tr><th class=\"n\">Size</th><th>SHA-256</th><th>Disk</th><th>Path</th></tr>\n";
        for (const auto& file : files) {
            // The size and the hash are written once, in the row of the first place, and span the
            // rows of the others. The span must equal the number of place rows or the columns
            // below shift. A file without places writes nothing.
            const std::string rows = std::to_string(file.places.size());
            bool first_place = true;
            for (const auto& place : file.places) {
                body += "<tr>";
                if (first_place) {
                    for (const std::string& part :
                         {std::string("<td class=\"n\" rowspan=\""), rows, std::string("\">"),
                          std::to_string(file.size), std::string("</td><td rowspan=\""), rows, std::string("\"><code>"),
                          html_text(file.sha256), std::string("</code></td>")}) {
                        body += part;
                    }
                    first_place = false;
                }
                body += "<td>" + disk_link(place.disk, place.disk_name) + "</td><td>" + html_text(place.path) +
                        "</td></tr>\n";
            }
        }
        body += "</table>\n";
    }
    if (page_number > 1 || more) {
        body += "<p class=\"pages\">Page " + std::to_string(page_number) + ": ";
        if (page_number > 1) {
            body +=
                "<a rel=\"prev\" href=\"/dups?files=1&amp;page=" + std::to_string(page_number - 1) + "\">Previous</a>";
        }
        if (more) {
            body += "<a rel=\"next\" href=\"/dups?files=1&amp;page=" + std::to_string(page_number + 1) + "\">Next</a>";
        }
        body += "</p>\n";
    }
    body += "<p><a href=\"/dups\">The disks recorded more than once</a></p>\n";
    return page("Files on several disks", body);
}

std::string disk_page(const box::StoredDisk& disk, const DiskSurroundings& around,
                      const std::optional<ReprintForm>& reprint, std::string_view notice)
{
    const box::DiskRecord& r = disk.record;
    const std::string number = std::to_string(disk.number);
    std::string body = "<h1>Disk " + number + ": " + disk_name(r.disk_name) + "</h1>\n";
    if (!notice.empty()) {
        body += "<p role=\"status\">" + html_text(notice) + "</p>\n";
    }
    body += "<table class=\"fields\">\n";
    // The slot is shown only along with a box; without one the whole row is left out.
    if (!r.box.empty()) {
        body += field_row("Place", box_link(r.box) + (r.slot ? ", slot " + std::to_string(*r.slot) : std::string()));
    }
    if (!r.note.empty()) {
        body += field_row("Note", html_text(r.note));
    }
    if (!r.tags.empty()) {
        std::string tags;
        for (const auto& tag : r.tags) {
            tags += (tags.empty() ? "" : ", ") + html_text(tag);
        }
        body += field_row("Tags", tags);
    }
    body += field_row("Copies", copies_row(disk.number, around.same_image));
    if (!r.printed_name.empty()) {
        body += field_row("Printed as", disk_name(r.printed_name));
    }
    // The error's number and detail are added only for the error outcome; for others they are not
    // shown, whatever the record holds.
    std::string outcome = html_text(box::outcome_name(r.outcome));
    if (r.outcome == box::Outcome::error) {
        outcome += ", error " + std::to_string(r.error_number) + " " + html_text(r.error_detail);
    }
    body += field_row("Outcome", outcome);
    body += field_row("Recorded", html_text(r.recorded_at));
    body += field_row("Program", html_text(r.program));
    body += field_row("Station", html_text(r.station));
    body += field_row("Source", source_text(r));
    // Tested for being present, not for being empty: a label that is there but blank still gets
    // its row.
    if (r.volume_label) {
        body += field_row("Volume label", html_text(*r.volume_label));
    }
    if (r.volume_serial) {
        body += field_row("Volume serial", box_export::dos_serial(*r.volume_serial));
    }
    body += field_row("Entries", std::to_string(r.entry_count));
    body += field_row("Bytes free", std::to_string(r.bytes_free));
    body += "</table>\n";
    if (!r.description.empty()) {
        body += "<h2>Description</h2>\n" + lines_block(r.description);
    }
    if (!r.label_bytes.empty()) {
        body += "<h2>Label</h2>\n";
        // The drawing goes in as markup, so it does not pass through html_text. If the bytes yield
        // no drawing, a line says so and the rest of the page follows as usual.
        if (const auto svg = box_export::label_svg(r.label_bytes, r.printer_kind)) {
            body += "<figure class=\"label\" aria-label=\"the label of disk " + number + "\">\n" + inline_svg(*svg) +
                    "\n</figure>\n";
        } else {
            body += "<p>The kept label bytes cannot be drawn.</p>\n";
        }
        // Stands inside the label section, so a disk without kept bytes offers no reprint, but
        // outside the drawing's branch, so bytes that cannot be drawn still do. The token travels
        // in a hidden field for whoever receives the post to compare.
        if (reprint) {
            body += "<form method=\"post\" action=\"/disk/" + number +
                    "/reprint\"><input type=\"hidden\" name=\"csrf\" value=\"" + html_text(reprint->token) +
                    "\"><label for=\"reprint\">Print the label again on " + html_text(reprint->printer) +
                    "</label> <button id=\"reprint\" type=\"submit\">Reprint</button></form>\n";
        }
    }
    body +=
        "<h2>Listing</h2>\n<table class=\"listing\">\n<tr><th class=\"n\">#</th><th>Name</th><th "
        "class=\"n\">Size</th><th>Date</th><th class=\"n\">Attr</th></tr>\n";
    // The number is the entry's place in the record, counted here from 1.
    int position = 0;
    for (const auto& e : r.entries) {
        body += "<tr><td class=\"n\">" + std::to_string(++position) + "</td><td>" + entry_name(e) +
                "</td><td class=\"n\">" + std::to_string(e.size) + "</td><td>" + box_export::iso_date(e.date) + " " +
                box_export::iso_time(e.time) + "</td><td class=\"n\">" + std::to_string(int{e.attributes}) +
                "</td></tr>\n";
    }
    body += "</table>\n";
    // Members alone are enough: with an empty tree, tree_table makes just its extra turn and lists
    // them under their archives' headings.
    if (!r.tree.empty() || !r.members.empty()) {
        body += tree_table(r);
    }
    if (!around.changes.empty()) {
        body += "<h2>Changes</h2>\n<table class=\"changes\">\n<tr><th>When</th><th>Station</th><th>What</th></tr>\n";
        for (const auto& change : around.changes) {
            body += "<tr><td>" + html_text(change.at) + "</td><td>" + html_text(change.station) + "</td><td>" +
                    html_text(change.what) + "</td></tr>\n";
        }
        body += "</table>\n";
    }
    return page("Disk " + number + ": " + (r.disk_name.empty() ? std::string("(no name)") : r.disk_name), body);
}

// The token is posted, which keeps it out of the address, and a refused one is not written back
// into the page.
std::string login_page(bool refused)
{
    std::string body = "<h1>Box catalogue</h1>\n";
    if (refused) {
        body += "<p role=\"alert\">That is not the token.</p>\n";
    }
    body +=
        "<form method=\"post\" action=\"/login\"><label for=\"token\">Token</label> <input id=\"token\" "
        "name=\"token\" type=\"password\" autocomplete=\"current-password\"> <button "
        "type=\"submit\">Sign in</button></form>\n";
    return page("Sign in", body);
}

// Takes both texts raw. The title is escaped here for the heading and separately by page() for the
// head.
std::string message_page(std::string_view title, std::string_view text)
{
    return page(title, "<h1>" + html_text(title) + "</h1>\n<p>" + html_text(text) + "</p>\n");
}

// Works byte by byte, so a character of several bytes becomes several escapes. A space gives %20
// and an ampersand %26, which therefore cannot start another parameter. The output has no
// character that needs HTML escaping.
std::string url_encoded(std::string_view text)
{
    std::string encoded;
    for (const char c : text) {
        // char may be signed: without the cast, byte E9 would reach the format as a negative int
        // and print as FFFFFFE9, cut short by the buffer.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            // Room for the percent sign, two hex digits and the closing null.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

std::string inline_svg(std::string_view svg)
{
    // An XML declaration is allowed only at the very start of an XML document, not in the middle
    // of an HTML page.
    if (svg.starts_with("<?xml")) {
        const auto end = svg.find("?>");
        // The 2 skips the "?>" itself. A declaration that never closes takes the whole text with
        // it, and the result is empty.
        svg.remove_prefix(end == std::string_view::npos ? svg.size() : end + 2);
    }
    // Drops the line breaks left after the declaration; spaces and tabs are kept.
    while (!svg.empty() && (svg.front() == '\n' || svg.front() == '\r')) {
        svg.remove_prefix(1);
    }
    return std::string(svg);
}

}  // namespace box_web
