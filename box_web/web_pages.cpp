#include "box_web/web_pages.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "box_export/box_exports.hpp"
#include "box_export/label_picture.hpp"

namespace box_web {
namespace {

using box_export::html_text;

struct SortColumn {
    SortBy sort;
    std::string_view name;
    std::string_view heading;
};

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
form { margin: 1em 0; }
@media print { nav, form { display: none; } a { color: inherit; text-decoration: none; } }
</style>
)";

std::string page(std::string_view title, std::string_view body)
{
    std::string text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    text += html_text(title);
    text += "</title>\n";
    text += style;
    text +=
        "</head>\n<body>\n<nav><a href=\"/\">Box catalogue</a><a href=\"/export.html\">Export as HTML</a>"
        "<a href=\"/export.csv\">CSV</a><a href=\"/export.json\">JSON</a></nav>\n";
    text += body;
    text += "</body>\n</html>\n";
    return text;
}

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

std::string entry_name(const box::DiskEntry& entry)
{
    return html_text(entry.ext.empty() ? entry.name : entry.name + "." + entry.ext);
}

std::string search_link(const Search& search, SortBy sort, std::size_t page_number)
{
    return "/?q=" + url_encoded(search.query) + "&amp;sort=" + std::string(sort_name(sort)) +
           "&amp;page=" + std::to_string(page_number);
}

std::string results(const Search& search, const std::vector<FoundRow>& rows)
{
    if (rows.empty()) {
        return "<p>No file matches.</p>\n";
    }
    const std::size_t pages = (rows.size() + rows_a_page - 1) / rows_a_page;
    const std::size_t shown_page = std::min(search.page, pages);
    const std::size_t first = (shown_page - 1) * rows_a_page;
    const std::size_t last = std::min(rows.size(), first + rows_a_page);
    std::string text = "<p>" + std::to_string(rows.size()) + (rows.size() == 1 ? " file" : " files") + " match; " +
                       std::to_string(first + 1) + " to " + std::to_string(last) + " shown.</p>\n";
    text += "<table>\n<tr>";
    for (const auto& column : sort_columns) {
        const bool numeric = column.sort == SortBy::size;
        text += numeric ? "<th class=\"n\">" : "<th>";
        if (column.sort == search.sort) {
            text += std::string(column.heading) + " &#9660;";
        } else {
            text += "<a href=\"" + search_link(search, column.sort, 1) + "\">" + std::string(column.heading) + "</a>";
        }
        text += "</th>";
    }
    text += "</tr>\n";
    for (std::size_t i = first; i < last; ++i) {
        const auto& row = rows[i];
        const std::string disk = std::to_string(row.disk);
        for (const std::string& part :
             {"<tr><td><a href=\"/disk/" + disk + "\">", disk, std::string(". "), disk_name(row.disk_name),
              std::string("</a></td><td>"), entry_name(row.entry), std::string("</td><td class=\"n\">"),
              std::to_string(row.entry.size), std::string("</td><td>"), box_export::iso_date(row.entry.date),
              std::string(" "), box_export::iso_time(row.entry.time), std::string("</td></tr>\n")}) {
            text += part;
        }
    }
    text += "</table>\n";
    if (pages > 1) {
        text += "<p class=\"pages\">Page " + std::to_string(shown_page) + " of " + std::to_string(pages) + ": ";
        if (shown_page > 1) {
            text += "<a rel=\"prev\" href=\"" + search_link(search, search.sort, shown_page - 1) + "\">Previous</a>";
        }
        if (shown_page < pages) {
            text += "<a rel=\"next\" href=\"" + search_link(search, search.sort, shown_page + 1) + "\">Next</a>";
        }
        text += "</p>\n";
    }
    return text;
}

std::string field_row(std::string_view name, std::string_view value)
{
    return "<tr><th>" + std::string(name) + "</th><td>" + std::string(value) + "</td></tr>\n";
}

}  // namespace

std::optional<SortBy> sort_named(std::string_view name)
{
    for (const auto& column : sort_columns) {
        if (column.name == name) {
            return column.sort;
        }
    }
    return std::nullopt;
}

std::string_view sort_name(SortBy sort)
{
    for (const auto& column : sort_columns) {
        if (column.sort == sort) {
            return column.name;
        }
    }
    return sort_columns.front().name;
}

void sort_rows(std::vector<FoundRow>& rows, SortBy sort)
{
    const auto key_less = [sort](const FoundRow& a, const FoundRow& b) {
        switch (sort) {
        case SortBy::disk: return a.disk < b.disk;
        case SortBy::name:
            return std::tie(a.entry.name, a.entry.ext, a.disk) < std::tie(b.entry.name, b.entry.ext, b.disk);
        case SortBy::size: return a.entry.size < b.entry.size;
        case SortBy::date: return std::tie(a.entry.date, a.entry.time) < std::tie(b.entry.date, b.entry.time);
        }
        return false;
    };
    std::stable_sort(rows.begin(), rows.end(), key_less);
}

std::string home_page(const Glance& glance, const std::optional<Search>& search, const std::vector<FoundRow>& rows,
                      std::string_view problem)
{
    std::string body = "<h1>Box catalogue</h1>\n<p>" + std::to_string(glance.disks) +
                       (glance.disks == 1 ? " disk" : " disks") + " in the box";
    if (glance.last) {
        const std::string number = std::to_string(glance.last->number);
        body += "; the last recorded: <a href=\"/disk/" + number + "\">" + number + ". " +
                disk_name(glance.last->record.disk_name) + "</a>, " + html_text(glance.last->record.recorded_at);
    }
    body += ".</p>\n";
    body += search_form(search ? search->query : std::string_view{});
    if (!problem.empty()) {
        body += "<p role=\"alert\">" + html_text(problem) + "</p>\n";
    } else if (search) {
        body += results(*search, rows);
    }
    return page(search ? "Find " + search->query : std::string("Box catalogue"), body);
}

std::string disk_page(const box::StoredDisk& disk, const std::optional<ReprintForm>& reprint, std::string_view notice)
{
    const box::DiskRecord& r = disk.record;
    const std::string number = std::to_string(disk.number);
    std::string body = "<h1>Disk " + number + ": " + disk_name(r.disk_name) + "</h1>\n";
    if (!notice.empty()) {
        body += "<p role=\"status\">" + html_text(notice) + "</p>\n";
    }
    body += "<table class=\"fields\">\n";
    std::string outcome = html_text(box::outcome_name(r.outcome));
    if (r.outcome == box::Outcome::error) {
        outcome += ", error " + std::to_string(r.error_number) + " " + html_text(r.error_detail);
    }
    body += field_row("Outcome", outcome);
    body += field_row("Recorded", html_text(r.recorded_at));
    body += field_row("Program", html_text(r.program));
    body += field_row("Station", html_text(r.station));
    body += field_row("Source", html_text(r.source_kind.empty() ? r.source_path : r.source_kind + " " + r.source_path));
    if (r.volume_label) {
        body += field_row("Volume label", html_text(*r.volume_label));
    }
    if (r.volume_serial) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "%04X-%04X", *r.volume_serial >> 16, *r.volume_serial & 0xFFFF);
        body += field_row("Volume serial", serial);
    }
    body += field_row("Entries", std::to_string(r.entry_count));
    body += field_row("Bytes free", std::to_string(r.bytes_free));
    body += "</table>\n";
    if (!r.label_bytes.empty()) {
        body += "<h2>Label</h2>\n";
        if (const auto svg = box_export::label_svg(r.label_bytes, r.printer_kind)) {
            body += "<figure class=\"label\" aria-label=\"the label of disk " + number + "\">\n" + inline_svg(*svg) +
                    "\n</figure>\n";
        } else {
            body += "<p>The kept label bytes cannot be drawn.</p>\n";
        }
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
    int position = 0;
    for (const auto& e : r.entries) {
        body += "<tr><td class=\"n\">" + std::to_string(++position) + "</td><td>" + entry_name(e) +
                "</td><td class=\"n\">" + std::to_string(e.size) + "</td><td>" + box_export::iso_date(e.date) + " " +
                box_export::iso_time(e.time) + "</td><td class=\"n\">" + std::to_string(int{e.attributes}) +
                "</td></tr>\n";
    }
    body += "</table>\n";
    return page("Disk " + number + ": " + (r.disk_name.empty() ? std::string("(no name)") : r.disk_name), body);
}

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

std::string message_page(std::string_view title, std::string_view text)
{
    return page(title, "<h1>" + html_text(title) + "</h1>\n<p>" + html_text(text) + "</p>\n");
}

std::string url_encoded(std::string_view text)
{
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

std::string inline_svg(std::string_view svg)
{
    if (svg.starts_with("<?xml")) {
        const auto end = svg.find("?>");
        svg.remove_prefix(end == std::string_view::npos ? svg.size() : end + 2);
    }
    while (!svg.empty() && (svg.front() == '\n' || svg.front() == '\r')) {
        svg.remove_prefix(1);
    }
    return std::string(svg);
}

}  // namespace box_web
