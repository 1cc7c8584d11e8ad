#include "box_export/box_exports.hpp"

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
    return value ? std::optional<std::int64_t>(*value) : std::nullopt;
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
    };
}

// A root entry of a disk without a tree, in the tree's columns: its path
// is its name.
Fields root_entry_fields(int position, const DiskEntry& e)
{
    auto fields = entry_fields(position, e);
    fields.push_back({"path", e.ext.empty() ? e.name : e.name + "." + e.ext});
    fields.push_back({"sha256", std::string()});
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
        out << (position == 0 ? "]}" : "\n  ]}");
    });
    out << (first ? "]\n" : "\n]\n");
    return problem;
}

std::string base64(std::string_view bytes)
{
    constexpr const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (i + 2 < bytes.size()) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

constexpr std::string_view html_head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Box catalogue</title>
<style>
body { font-family: sans-serif; margin: 2em; }
section { margin-bottom: 2em; }
table { border-collapse: collapse; font-family: monospace; }
td, th { border: 1px solid #bbb; padding: 0.1em 0.5em; text-align: left; }
td.n { text-align: right; }
img.label { display: block; margin: 0.5em 0; border: 1px solid #ddd; }
</style>
</head>
<body>
<h1>Box catalogue</h1>
)";

void write_html_disk(std::ostream& out, const StoredDisk& disk)
{
    const box::DiskRecord& r = disk.record;
    out << "<section id=\"disk-" << disk.number << "\">\n<h2>" << disk.number << ". "
        << html_text(r.disk_name.empty() ? "(no name)" : r.disk_name) << "</h2>\n<p>"
        << html_text(std::string(box::outcome_name(r.outcome))) << ", " << html_text(r.recorded_at) << ", "
        << html_text(r.source_path) << (r.station.empty() ? "" : " on " + html_text(r.station)) << ", " << r.entry_count
        << " entries, " << r.bytes_free << " bytes free";
    if (r.outcome == box::Outcome::error) {
        out << ", error " << r.error_number << " " << html_text(r.error_detail);
    }
    out << "</p>\n";
    if (!r.label_bytes.empty()) {
        if (const auto svg = label_svg(r.label_bytes, r.printer_kind)) {
            out << "<img class=\"label\" alt=\"the label of disk " << disk.number
                << "\" src=\"data:image/svg+xml;base64," << base64(*svg) << "\">\n";
        }
    }
    out << "<table>\n<tr><th>#</th><th>Name</th><th>Ext</th><th>Size</th><th>Date</th><th>Time</th><th>Attr</th></"
           "tr>\n";
    int position = 0;
    for (const auto& e : r.entries) {
        out << "<tr><td class=\"n\">" << ++position << "</td><td>" << html_text(e.name) << "</td><td>"
            << html_text(e.ext) << "</td><td class=\"n\">" << e.size << "</td><td>" << iso_date(e.date) << "</td><td>"
            << iso_time(e.time) << "</td><td>" << attribute_letters(e.attributes) << "</td></tr>\n";
    }
    out << "</table>\n";
    if (!r.tree.empty()) {
        out << "<h3>The whole disk</h3>\n<table>\n<tr><th>#</th><th>Path</th><th>Size</th><th>Date</th><th>Time</th>"
               "<th>Attr</th><th>SHA-256</th></tr>\n";
        position = 0;
        for (const auto& f : r.tree) {
            out << "<tr><td class=\"n\">" << ++position << "</td><td>" << html_text(f.path) << "</td><td class=\"n\">"
                << f.size << "</td><td>" << iso_date(f.date) << "</td><td>" << iso_time(f.time) << "</td><td>"
                << attribute_letters(f.attributes) << "</td><td>" << html_text(f.sha256) << "</td></tr>\n";
        }
        out << "</table>\n";
    }
    out << "</section>\n";
}

std::optional<box::StoreError> write_html(box::BoxStore& store, std::ostream& out)
{
    out << html_head;
    auto problem = store.each_disk(true, [&](const StoredDisk& disk) { write_html_disk(out, disk); });
    out << "</body>\n</html>\n";
    return problem;
}

}  // namespace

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

std::string iso_date(std::uint16_t date_word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1980 + (date_word >> 9), (date_word >> 5) & 0x0F,
                  date_word & 0x1F);
    return text;
}

std::string iso_time(std::uint16_t time_word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time_word >> 11, (time_word >> 5) & 0x3F,
                  (time_word & 0x1F) * 2);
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
    std::string escaped;
    for (const char c : box::stored_text(bytes)) {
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
