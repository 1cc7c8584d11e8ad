// tagbox's command line: the catalogue file, a command and its words, and
// the options, which may stand anywhere after the file.
//
//   tagbox FILE list [--json]
//   tagbox FILE find PATTERN...
//   tagbox FILE find --text WORD
//   tagbox FILE show DISK [--tree]
//   tagbox FILE export --format csv|json|html [-o OUT]
//   tagbox FILE reprint DISK... [--copies N] [--printer TARGET] [--stock NAME]
//                               [--stock-file PATH] [--stock-force] [--offset X,Y] [--start N]
//   tagbox FILE add IMAGE... [--station NAME]
//   tagbox FILE sync [--pending FILE]
//   tagbox FILE serve [--listen ADDR:PORT] [--token FILE] [--printer TARGET]
//   tagbox FILE rescan DISK...
//   tagbox FILE move DISK... BOX[/SLOT] [--insert]
//   tagbox FILE box NAME
//   tagbox FILE note DISK TEXT
//   tagbox FILE tag DISK +TAG|-TAG...
//   tagbox FILE find --tag TAG
//   tagbox FILE rename DISK NAME
//   tagbox FILE remove DISK...
//   tagbox FILE dups [--files]
//
// FILE may also be a PostgreSQL server's connection (store_kinds.hpp).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "box_export/box_exports.hpp"
#include "host/printer/printer_options.hpp"

namespace tagbox {

enum class Command {
    list,
    find,
    show,
    export_box,
    reprint,
    add,
    sync,
    serve,
    rescan,
    move,
    box,
    note,
    tag,
    rename,
    remove,
    dups,
};

struct TagboxLine {
    bool help = false;
    bool version = false;
    std::string catalogue;
    Command command = Command::list;
    std::vector<std::string> words;  // patterns, disks or images
    bool json = false;
    bool tree = false;  // show: the whole tree too
    std::optional<box_export::Format> format;
    std::optional<std::string> output;
    std::optional<std::string> text;  // find --text: the word looked for in the disks' texts
    int copies = 1;
    std::string printer = "LPT1.PRN";
    bool printer_given = false;             // serve: a reprint form only then
    std::optional<std::string> stock;       // a built-in stock or a label template's name
    std::optional<std::string> stock_file;  // a template file or folder to look in first
    bool stock_force = false;               // a stock too small is drawn on, clipped
    std::optional<std::string> offset;      // X,Y: everything on the sheets moved
    std::optional<int> start;               // reprint: the sheet's place for the first label
    bool files = false;                     // dups: the files that several disks hold
    std::optional<std::string> station;     // add: the name its records carry
    std::optional<std::string> pending;     // sync: the file of waiting records
    std::string listen = "127.0.0.1:8080";  // serve: the address it listens on
    std::optional<std::string> token;       // serve: the file that holds the token
    std::optional<std::string> box;         // add: the box the disks go in
    bool insert = false;                    // move: make room at the slot
    std::optional<std::string> tag;         // find: the disks with this tag
};

struct TagboxLineError {
    std::string message;
};

// The sheet options of a reprint, as the printer ports take them.
[[nodiscard]] host::PrinterOptions reprint_options(const TagboxLine& line);

[[nodiscard]] std::variant<TagboxLine, TagboxLineError> parse_tagbox_line(std::span<const std::string_view> args);
[[nodiscard]] std::string tagbox_usage();

}  // namespace tagbox
