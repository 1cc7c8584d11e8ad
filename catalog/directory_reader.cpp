#include "catalog/directory_reader.hpp"

#include <memory>

#include "console/run_error.hpp"

namespace catalog {
namespace {

constexpr std::uint8_t every_kind_of_entry = 0x3F;

template <typename Value>
Value value_or_raise(const machine::DiskResult<Value>& result, std::string_view operation)
{
    if (!result.ok()) {
        console::raise_run_error(console::error_for_fault(result.fault), operation, result.detail);
    }
    return result.value;
}

// The drive's disk, its source and whether a disk is there noted in the
// findings first, so that the record of a disk that cannot be read keeps
// them: a drive that is not ready holds none (no disk, its door open, no
// image at the path, no more disks in a box).
std::unique_ptr<machine::Drive> open_drive(record::RunState& run, std::string_view drive_text)
{
    auto opened = run.con.drives().open(drive_number_of(drive_text));
    run.findings.source = run.con.drives().source(drive_number_of(drive_text));
    run.findings.disk_there = opened.drive != nullptr || opened.fault != machine::DeviceFault::drive_not_ready;
    if (!opened.drive) {
        console::raise_run_error(console::error_for_fault(opened.fault), "drive " + std::string(drive_text),
                                 opened.detail);
    }
    return std::move(opened.drive);
}

void store_entry(record::Catalog& catalog, int position, const CatalogEntry& entry)
{
    // The position is used unshifted: the first entry goes to element 1, and element 0 is not
    // written here.
    const auto at = static_cast<std::size_t>(position);
    catalog.name_field[at] = entry.name_field;
    catalog.ext_field[at] = entry.ext_field;
    catalog.size_field[at] = entry.size_field;
    catalog.date_text[at] = entry.date_text;
    catalog.time_text[at] = entry.time_text;
}

}  // namespace

// Keeps the low five bits of the first character, so both cases agree: "A:" (0x41) and "a:" (0x61)
// give 1. An empty text gives 0.
int drive_number_of(std::string_view drive_text)
{
    return drive_text.empty() ? 0 : static_cast<unsigned char>(drive_text[0]) & 0x1F;
}

double query_free_space(record::RunState& run, std::string_view drive_text)
{
    const auto drive = open_drive(run, drive_text);
    run.findings.volume = drive->volume_identity();
    const auto figures = value_or_raise(drive->free_space(), "free space");
    run.findings.bytes_free = static_cast<double>(figures.sectors_per_cluster) *
                              static_cast<double>(figures.free_clusters) *
                              static_cast<double>(figures.bytes_per_sector);
    return *run.findings.bytes_free;
}

int read_directory(record::RunState& run, std::string_view drive_letter, std::string_view pattern)
{
    const auto drive = open_drive(run, drive_letter);
    run.findings.entries.clear();
    const std::string search_path = std::string(drive_letter) + ":" + std::string(pattern);
    machine::FindRecord find_record{};
    int count = 0;
    for (;;) {
        ++count;
        const int code =
            count == 1 ? value_or_raise(drive->find_first(search_path, every_kind_of_entry, find_record), "search")
                       : value_or_raise(drive->find_next(find_record), "search");
        if (code != machine::search_code::found) {
            if (run.tree_reader) {
                run.tree_reader(*drive, run.findings);
            }
            return count == 1 ? 0 : count;
        }
        store_entry(run.catalog, count, decode_find_record(find_record));
        run.findings.entries.push_back(find_record);
        if (count == record::catalog_capacity) {
            if (run.tree_reader) {
                run.tree_reader(*drive, run.findings);
            }
            return count + 1;  // the catalogue is full: the rest is not read
        }
    }
}

}  // namespace catalog
