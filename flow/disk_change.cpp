#include "flow/disk_change.hpp"

#include <algorithm>
#include <array>

#include "catalog/directory_reader.hpp"
#include "console/run_error.hpp"

namespace flow {
namespace {

// The errors of a disk read that say the disk itself cannot be read: no
// volume, a sector missing or unreadable, an archive that does not unpack.
constexpr std::array unreadable_disk_errors{console::error_number::device_io_error,
                                            console::error_number::disk_media_error};

}  // namespace

void disk_labelled(record::RunState& run, std::string_view drive_letter)
{
    run.con.drives().disk_done(catalog::drive_number_of(drive_letter), machine::DiskOutcome::labelled);
}

void disk_skipped(record::RunState& run, std::string_view drive_letter)
{
    run.con.drives().disk_done(catalog::drive_number_of(drive_letter), machine::DiskOutcome::skipped);
}

void disk_read_failed(record::RunState& run, std::string_view drive_letter, int error_number)
{
    if (std::find(unreadable_disk_errors.begin(), unreadable_disk_errors.end(), error_number) ==
        unreadable_disk_errors.end()) {
        return;
    }
    run.con.drives().disk_done(catalog::drive_number_of(drive_letter),
                               {machine::DiskOutcome::unreadable, error_number});
}

}  // namespace flow
