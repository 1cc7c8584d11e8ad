// Small disks for the box catalogue tests.
#pragma once

#include <string>
#include <vector>

#include "box/disk_record.hpp"
#include "box/sqlite_linked.hpp"
#include "box/sqlite_store.hpp"

namespace box_fixtures {

// Builds in-memory disk records with a fixed label and opens SQLite catalogues, so that a test
// gives only a key, a name and the file names it cares about. The two openers make the same call
// and take opposite halves of its result: one hands over the store, the other the message of the
// failure.
inline box::DiskRecord disk_of(const std::string& key, const std::string& name, std::vector<std::string> files)
{
    box::DiskRecord disk;
    disk.record_key = key;
    disk.program = "tagscr21";
    disk.station = "desk 'one'";
    disk.recorded_at = "2024-05-01T12:00:00Z";
    disk.disk_name = name;
    disk.outcome = box::Outcome::labelled;
    disk.source_kind = "image";
    disk.source_path = "box/" + key + ".img";
    disk.bytes_free = 1024;
    for (const auto& file : files) {
        const auto dot = file.find('.');
        // A name is cut at its first dot and its length serves as the size: DOOM.EXE becomes DOOM
        // and EXE with 8 bytes.
        disk.entries.push_back({file.substr(0, dot), dot == std::string::npos ? "" : file.substr(dot + 1),
                                static_cast<std::uint32_t>(file.size()), 0x1065, 0x4820, 0x20});
    }
    disk.entry_count = static_cast<int>(disk.entries.size());
    disk.label_bytes = {0x1B, 0x40, 'T', 'I', 'T', 'L', 'E', 0x0D, 0x0A};
    disk.printer_kind = "epson";
    return disk;
}

inline std::unique_ptr<box::SqliteStore> open_file_store(const std::string& path)
{
    auto opened = box::SqliteStore::open(box::linked_sqlite(), path, box::SqliteStore::Creation::allowed);
    if (auto* store = std::get_if<std::unique_ptr<box::SqliteStore>>(&opened)) {
        return std::move(*store);
    }
    // The error's message is dropped here; a test that wants it calls open_problem.
    return nullptr;
}

inline std::string open_problem(const std::string& path)
{
    auto opened = box::SqliteStore::open(box::linked_sqlite(), path, box::SqliteStore::Creation::allowed);
    const auto* error = std::get_if<box::StoreError>(&opened);
    return error == nullptr ? "(opened)" : error->message;
}

}  // namespace box_fixtures
