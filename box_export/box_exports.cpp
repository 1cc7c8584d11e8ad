#include "box_export/box_exports.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "box/stored_text.hpp"
#include "box_export/label_picture.hpp"

namespace box_export {
namespace {

using box::DiskEntry;
using box::StoredDisk;

std::optional<std::int64_t> wide(const std::optional<std::uint64_t>& value)
{
    return value ? std::optional<std::int64_t>(static_cast<std::int64_t>(*value)) : std::nullopt;
}

std::optional<std::int64_t> wide(const std::optional<std::uint32_t>& value)
{
    // Widened before it is printed, so a serial with its top bit set stays positive: 0xFFFFFFFF
    // gives 4294967295.
    return value ? std::optional<std::int64_t>(*value) : std::nullopt;
}

// A disk's tags in one text, a blank between each (a tag holds none).
std::string tags_text(const std::vector<std::string>& tags)
{
    std::string text;
    for (const auto& tag : tags) {
        text += (text.empty() ? "" : " ") + tag;
    }
    return text;
}

// The disk's fields, in the order of the CSV header and the JSON object.
Fields disk_fields(const StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    const bool error = r.outcome == box::Outcome::error;
    return {
        {"disk", disk.number},
        {"record_key", r.record_key},
        {"program", r.program},
        {"station", r.station},
        {"recorded_at", r.recorded_at},
        {"disk_name", r.disk_name},
        {"outcome", std::string(box::outcome_name(r.outcome))},
        {"error_number", error ? std::optional<std::int64_t>(r.error_number) : std::nullopt},
        {"error_detail", r.error_detail},
        {"source_kind", r.source_kind},
        {"source_path", r.source_path},
        {"source_size", wide(r.source_size)},
        {"source_sha256", r.source_sha256},
        {"volume_label", r.volume_label.value_or("")},
        {"volume_serial", wide(r.volume_serial)},
        {"volume_serial_text", r.volume_serial ? dos_serial(*r.volume_serial) : std::string()},
        {"bytes_free", r.bytes_free},
        {"entry_count", r.entry_count},
        {"printer_kind", r.printer_kind},
        {"tree_scope", std::string(box::tree_scope_name(r.tree_scope))},
        {"tree_notes", r.tree_notes},
        {"description", r.description},
        {"box", r.box},
        {"slot", r.slot ? std::optional<std::int64_t>(*r.slot) : std::nullopt},
        {"note", r.note},
        {"tags", tags_text(r.tags)},
        {"printed_name", r.printed_name},
    };
}

Fields entry_fields(int position, const DiskEntry& e)
{
    return {
        {"position", position},
        {"name", e.name},
        {"ext", e.ext},
        {"size", e.size},
        {"date", iso_date(e.date)},
        {"time", iso_time(e.time)},
        {"attributes", e.attributes},
    };
}

// An entry of a disk's tree: its place in the tree, the name and extension
// of the last part of its path, its path from the root, its SHA-256.
Fields tree_entry_fields(int position, const box::TreeFile& f)
{
    const auto slash = f.path.rfind('\\');
    const std::string last = slash == std::string::npos ? f.path : f.path.substr(slash + 1);
    const auto dot = last.find('.');
    return {
        {"position", position},
        {"name", last.substr(0, dot)},
        {"ext", dot == std::string::npos ? std::string() : last.substr(dot + 1)},
        {"size", f.size},
        {"date", iso_date(f.date)},
        {"time", iso_time(f.time)},
        {"attributes", f.attributes},
        {"path", f.path},
        {"sha256", f.sha256},
        {"archive", std::string()},
    };
}

// A member of an archive on the disk in the tree's columns, as a CSV row
// gives it: its place among the disk's members, the name and extension of
// the last part of its path, its path inside the archive, no attributes or
// digest, and the archive's path in `archive`.
Fields member_row_fields(int position, const box::ArchiveMember& m)
{
    const auto slash = m.path.rfind('/');
    const std::string last = slash == std::string::npos ? m.path : m.path.substr(slash + 1);
    const auto dot = last.rfind('.');
    return {
        {"position", position},
        {"name", last.substr(0, dot)},
        {"ext", dot == std::string::npos ? std::string() : last.substr(dot + 1)},
        {"size", static_cast<std::int64_t>(m.size)},
        {"date", iso_date(m.date)},
        {"time", iso_time(m.time)},
        {"attributes", std::optional<std::int64_t>()},
        {"path", m.path},
        {"sha256", std::string()},
        {"archive", m.archive_path},
    };
}

// A member as an object of a JSON disk's members.
Fields member_fields(int position, const box::ArchiveMember& m)
{
    return {
        {"position", position},
        {"archive", m.archive_path},
        {"path", m.path},
        {"size", static_cast<std::int64_t>(m.size)},
        {"date", iso_date(m.date)},
        {"time", iso_time(m.time)},
        {"folder", std::int64_t{m.folder ? 1 : 0}},
        {"inner_archive", std::int64_t{m.inner_archive ? 1 : 0}},
    };
}

// A root entry of a disk without a tree, in the tree's columns: its path
// is its name.
Fields root_entry_fields(int position, const DiskEntry& e)
{
    auto fields = entry_fields(position, e);
    fields.push_back({"path", e.ext.empty() ? e.name : e.name + "." + e.ext});
    fields.push_back({"sha256", std::string()});
    fields.push_back({"archive", std::string()});
    return fields;
}

// A number as JSON and CSV write it; an absent one as `absent`.
std::string number_text(const std::optional<std::int64_t>& number, std::string_view absent)
{
    return number ? std::to_string(*number) : std::string(absent);
}

// The characters that make a spreadsheet read a cell as a formula when
// they begin it, and the guard's own mark, which a cell that begins with
// it gets too so that the guard can always be taken off again.
constexpr std::string_view formula_starts = "=+-@\t\r'";

// A text cell: its stored form, a "'" before it when it begins as a
// formula would, and quoted as RFC 4180 has it when need be.
std::string csv_field(std::string_view bytes)
{
    std::string text = box::stored_text(bytes);
    if (!text.empty() && formula_starts.find(text.front()) != std::string_view::npos) {
        text.insert(text.begin(), '\'');
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

void write_csv_fields(std::ostream& out, const Fields& fields, bool names, bool first)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        out << (first && i == 0 ? "" : ",");
        if (names) {
            out << csv_field(field.name);
        } else if (const auto* text = std::get_if<std::string>(&field.value)) {
            out << csv_field(*text);
        } else {
            // A number is a number, "-1" included.
            out << number_text(std::get<std::optional<std::int64_t>>(field.value), "");
        }
    }
}

std::optional<box::StoreError> write_csv(box::BoxStore& store, std::ostream& out)
{
    const StoredDisk none;
    const DiskEntry no_entry;
    write_csv_fields(out, disk_fields(none), true, true);
    write_csv_fields(out, root_entry_fields(0, no_entry), true, false);
    out << "\r\n";
    // One row an entry: of a disk with a tree, each entry of the tree by its
    // path; of one without, each root entry.
    return store.each_disk(true, [&](const StoredDisk& disk) {
        const auto fields = disk_fields(disk);
        const bool with_tree = !disk.record.tree.empty();
        if (!with_tree && disk.record.entries.empty()) {
            write_csv_fields(out, fields, false, true);
            out << std::string(root_entry_fields(0, no_entry).size(), ',') << "\r\n";
        }
        int position = 0;
        if (with_tree) {
            for (const auto& file : disk.record.tree) {
                write_csv_fields(out, fields, false, true);
                write_csv_fields(out, tree_entry_fields(++position, file), false, false);
                out << "\r\n";
            }
            position = 0;
            for (const auto& member : disk.record.members) {
                write_csv_fields(out, fields, false, true);
                write_csv_fields(out, member_row_fields(++position, member), false, false);
                out << "\r\n";
            }
            return;
        }
        for (const auto& entry : disk.record.entries) {
            write_csv_fields(out, fields, false, true);
            write_csv_fields(out, root_entry_fields(++position, entry), false, false);
            out << "\r\n";
        }
    });
}

std::optional<box::StoreError> write_json(box::BoxStore& store, std::ostream& out)
{
    out << "[";
    bool first = true;
    auto problem = store.each_disk(true, [&](const StoredDisk& disk) {
        out << (first ? "\n  " : ",\n  ");
        first = false;
        std::string object = json_object(disk_fields(disk));
        object.pop_back();  // the entries go inside the disk's object
        out << object << ", \"entries\": [";
        int position = 0;
        for (const auto& entry : disk.record.entries) {
            out << (position == 0 ? "\n    " : ",\n    ");
            out << json_object(entry_fields(++position, entry));
        }
        out << (position == 0 ? "]" : "\n  ]") << ", \"tree\": [";
        position = 0;
        for (const auto& file : disk.record.tree) {
            out << (position == 0 ? "\n    " : ",\n    ");
            out << json_object(tree_entry_fields(++position, file));
        }
        out << (position == 0 ? "]" : "\n  ]") << ", \"members\": [";
        position = 0;
        for (const auto& member : disk.record.members) {
            out << (position == 0 ? "\n    " : ",\n    ");
            out << json_object(member_fields(++position, member));
        }
        out << (position == 0 ? "]}" : "\n  ]}");
    });
    out << (first ? "]\n" : "\n]\n");
    return problem;
}

// The page of the whole box: the contents, a link a disk, then each disk
// with its fields, its label (its text as text, drawn as one SVG, see
// label_picture.hpp), its listing and its tree. Made to be opened: about
// 10 KB a disk of 100 entries. The table cells' end tags, which HTML does
// not need, are left out. A small script shows a filter that hides the
// rows, disks and contents that do not hold what is typed; without the
// script the field stays hidden and everything shows.
constexpr std::string_view html_head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Box catalogue</title>
<style>
body { font-family: sans-serif; margin: 1.5em; color: #111; background: #fff; }
[hidden] { display: none !important; }
section { margin-bottom: 2em; content-visibility: auto; contain-intrinsic-size: auto 1500px; }
table { border-collapse: collapse; font-family: monospace; }
td, th { border: 1px solid #bbb; padding: 0.1em 0.5em; text-align: left; }
table.root td:nth-child(1), table.root td:nth-child(4), table.root td:nth-child(7),
table.tree td:nth-child(1), table.tree td:nth-child(3), table.tree td:nth-child(6) { text-align: right; }
nav ul { columns: 16em; list-style: none; padding-left: 0; }
figure.label { margin: 0.5em 0; }
#find { position: sticky; top: 0; background: #fff; padding: 0.5em 0; border-bottom: 1px solid #ddd; }
@media print { #find, nav { display: none; } a { color: inherit; text-decoration: none; } }
</style>
</head>
<body>
<h1>Box catalogue</h1>
<p id="find" hidden><label for="filter">Filter</label> <input id="filter" type="search" size="30"
 placeholder="a file name, a path, a disk name"> <output id="filter-told" for="filter"></output></p>
)";

// The filter: a row shows when its text holds what is typed (case aside),
// a disk when its heading does (all its rows then) or one of its rows.
constexpr std::string_view html_script = R"(<script>
(function () {
  var field = document.getElementById('filter');
  var told = document.getElementById('filter-told');
  var disks = null;
  function gather() {
    disks = [];
    var items = {};
    document.querySelectorAll('nav a').forEach(function (link) { items[link.getAttribute('href')] = link.parentNode; });
    document.querySelectorAll('main > section').forEach(function (section) {
      var rows = [];
      section.querySelectorAll('tbody tr').forEach(function (row) {
        var cells = Array.prototype.map.call(row.cells, function (cell) { return cell.textContent; });
        var name = row.parentNode.parentNode.classList.contains('root') && cells.length > 2
          ? cells[1] + (cells[2] ? '.' + cells[2] : '') : '';
        rows.push({ row: row, text: (name + ' ' + cells.join(' ')).toLowerCase() });
      });
      disks.push({ section: section, item: items['#' + section.id] || null, rows: rows,
                   text: section.querySelector('h2').textContent.toLowerCase() });
    });
  }
  function apply() {
    if (disks === null) { gather(); }
    var wanted = field.value.trim().toLowerCase();
    var shownDisks = 0, shownRows = 0;
    disks.forEach(function (disk) {
      var whole = wanted === '' || disk.text.indexOf(wanted) >= 0;
      var any = false;
      disk.rows.forEach(function (entry) {
        var show = whole || entry.text.indexOf(wanted) >= 0;
        if (entry.row.hidden === show) { entry.row.hidden = !show; }
        if (show) { any = true; shownRows += 1; }
      });
      var show = whole || any;
      if (disk.section.hidden === show) { disk.section.hidden = !show; }
      if (disk.item && disk.item.hidden === show) { disk.item.hidden = !show; }
      if (show) { shownDisks += 1; }
    });
    told.textContent = wanted === '' ? '' : shownDisks + ' of ' + disks.length + ' disks, ' + shownRows + ' rows shown';
  }
  var timer = 0;
  field.addEventListener('input', function () { clearTimeout(timer); timer = setTimeout(apply, 150); });
  document.getElementById('find').hidden = false;
})();
</script>
)";

std::string disk_heading(const StoredDisk& disk)
{
    return std::to_string(disk.number) + ". " +
           html_text(disk.record.disk_name.empty() ? "(no name)" : disk.record.disk_name);
}

void write_html_contents_line(std::ostream& out, const StoredDisk& disk)
{
    out << "<li><a href=\"#disk-" << disk.number << "\">" << disk_heading(disk) << "</a>\n";
}

// A member of an archive as a row of the whole disk's table, under its
// archive's row: the archive's path and its own in the path's cell.
void write_html_member(std::string& text, const box::PlacedMember& placed)
{
    const box::ArchiveMember& m = *placed.member;
    text += "<tr class=\"member\"><td><td>";
    for (std::size_t level = 0; level < placed.depth; ++level) {
        text += "&#8627; ";
    }
    text += html_text(m.archive_path + "/" + m.path);
    text += "<td>";
    text += std::to_string(m.size);
    text += "<td>";
    text += iso_date(m.date);
    text += "<td>";
    text += iso_time(m.time);
    text += "<td><td>\n";
}

// Where the disk sits, its note and its tags, a line each that it has.
void write_html_places(std::string& text, const box::DiskRecord& r)
{
    if (!r.box.empty()) {
        text += "<p class=\"place\">In " + html_text(box::place_text(r.box, r.slot)) + "</p>\n";
    }
    if (!r.note.empty()) {
        text += "<p class=\"note\">" + html_text(r.note) + "</p>\n";
    }
    if (!r.tags.empty()) {
        text += "<p class=\"tags\">Tags: " + html_text(tags_text(r.tags)) + "</p>\n";
    }
}

void write_html_disk(std::ostream& out, const StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    std::string text = "<section id=\"disk-" + std::to_string(disk.number) + "\">\n<h2>" + disk_heading(disk) +
                       "</h2>\n<p>" + html_text(box::outcome_name(r.outcome)) + ", " + html_text(r.recorded_at) + ", " +
                       html_text(r.source_path) + (r.station.empty() ? "" : " on " + html_text(r.station)) + ", " +
                       std::to_string(r.entry_count) + " entries, " + std::to_string(r.bytes_free) + " bytes free";
    if (r.outcome == box::Outcome::error) {
        text += ", error " + std::to_string(r.error_number) + " " + html_text(r.error_detail);
    }
    text += "</p>\n";
    if (!r.description.empty()) {
        text += "<pre class=\"description\">" + html_text(r.description) + "</pre>\n";
    }
    write_html_places(text, r);
    if (!r.label_bytes.empty()) {
        if (const auto svg = label_svg(r.label_bytes, r.printer_kind, LabelDrawing::text)) {
            text += "<figure class=\"label\" aria-label=\"the label of disk " + std::to_string(disk.number) + "\">\n" +
                    *svg + "</figure>\n";
        }
    }
    text +=
        "<table class=\"root\">\n<thead><tr><th>#<th>Name<th>Ext<th>Size<th>Date<th>Time<th>Attr</thead>\n<tbody>\n";
    int position = 0;
    for (const auto& e : r.entries) {
        text += "<tr><td>";
        text += std::to_string(++position);
        text += "<td>";
        text += html_text(e.name);
        text += "<td>";
        text += html_text(e.ext);
        text += "<td>";
        text += std::to_string(e.size);
        text += "<td>";
        text += iso_date(e.date);
        text += "<td>";
        text += iso_time(e.time);
        text += "<td>";
        text += attribute_letters(e.attributes);
        text += "\n";
    }
    text += "</tbody>\n</table>\n";
    if (!r.tree.empty()) {
        text +=
            "<h3>The whole disk</h3>\n<table class=\"tree\">\n<thead><tr><th>#<th>Path<th>Size<th>Date<th>Time"
            "<th>Attr<th>SHA-256</thead>\n<tbody>\n";
        position = 0;
        const auto members = box::members_in_tree_order(r);
        auto next = members.begin();
        for (const auto& f : r.tree) {
            for (const std::string& part :
                 {std::string("<tr><td>"), std::to_string(++position), std::string("<td>"), html_text(f.path),
                  std::string("<td>"), std::to_string(f.size), std::string("<td>"), iso_date(f.date),
                  std::string("<td>"), iso_time(f.time), std::string("<td>"), attribute_letters(f.attributes),
                  std::string("<td>"), html_text(f.sha256), std::string("\n")}) {
                text += part;
            }
            for (; next != members.end() && next->after + 1 == static_cast<std::size_t>(position); ++next) {
                write_html_member(text, *next);
            }
        }
        for (; next != members.end(); ++next) {
            write_html_member(text, *next);
        }
        text += "</tbody>\n</table>\n";
    }
    text += "</section>\n";
    out << text;
}

// Two reads of the store: the disks alone for the contents, then each disk
// whole. Neither holds more than one disk.
std::optional<box::StoreError> write_html(box::BoxStore& store, std::ostream& out)
{
    out << html_head << "<nav id=\"contents\">\n<h2>Contents</h2>\n<ul>\n";
    if (auto problem = store.each_disk(false, [&](const StoredDisk& disk) { write_html_contents_line(out, disk); })) {
        return problem;
    }
    out << "</ul>\n</nav>\n<main>\n";
    auto problem = store.each_disk(true, [&](const StoredDisk& disk) { write_html_disk(out, disk); });
    out << "</main>\n" << html_script << "</body>\n</html>\n";
    return problem;
}

}  // namespace

// The match is exact, case included: "csv" is found, "CSV" gives nothing.
std::optional<Format> format_named(std::string_view name)
{
    for (const auto& entry : format_names) {
        if (entry.name == name) {
            return entry.format;
        }
    }
    return std::nullopt;
}

std::optional<box::StoreError> write_export(box::BoxStore& store, Format format, std::ostream& out)
{
    switch (format) {
    case Format::csv: return write_csv(store, out);
    case Format::json: return write_json(store, out);
    case Format::html: return write_html(store, out);
    }
    return std::nullopt;
}

namespace {

// Two decimal digits of a number below 100.
void put_two_digits(char* at, int number)
{
    at[0] = static_cast<char>('0' + number / 10);
    at[1] = static_cast<char>('0' + number % 10);
}

}  // namespace

// Written digit by digit: an export writes two of them an entry.
std::string iso_date(std::uint16_t date_word)
{
    std::string text = "0000-00-00";
    const int year = 1980 + (date_word >> 9);
    put_two_digits(text.data(), year / 100);
    put_two_digits(text.data() + 2, year % 100);
    put_two_digits(text.data() + 5, (date_word >> 5) & 0x0F);
    put_two_digits(text.data() + 8, date_word & 0x1F);
    return text;
}

std::string iso_time(std::uint16_t time_word)
{
    std::string text = "00:00:00";
    put_two_digits(text.data(), time_word >> 11);
    put_two_digits(text.data() + 3, (time_word >> 5) & 0x3F);
    put_two_digits(text.data() + 6, (time_word & 0x1F) * 2);
    return text;
}

std::string attribute_letters(std::uint8_t attributes)
{
    constexpr std::string_view letters = "RHSVDA";
    std::string text;
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
        text += (attributes & (1U << bit)) != 0 ? letters[bit] : '-';
    }
    return text;
}

std::string dos_serial(std::uint32_t serial)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFF);
    return text;
}

std::string html_text(std::string_view bytes)
{
    // ASCII without a backslash is its own stored form: most names are.
    const bool own_form = std::all_of(bytes.begin(), bytes.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; });
    const std::string stored = own_form ? std::string() : box::stored_text(bytes);
    const std::string_view text = own_form ? bytes : std::string_view(stored);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string json_object(const Fields& fields)
{
    std::string object = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        object += (i == 0 ? "" : ", ") + json_string(field.name) + ": ";
        if (const auto* text = std::get_if<std::string>(&field.value)) {
            object += json_string(*text);
        } else {
            object += number_text(std::get<std::optional<std::int64_t>>(field.value), "null");
        }
    }
    return object + "}";
}

std::string json_string(std::string_view bytes)
{
    std::string quoted = "\"";
    for (const char c : box::stored_text(bytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace box_export
