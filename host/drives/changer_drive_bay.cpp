/*
 * Puts up to two disk changers in front of another drive bay. For each call on a drive, changer_of
 * decides who answers: drive 1 or 2 goes to its changer if it has one, and any other call passes
 * to the other bay with its number unchanged. Opening a disk, ending it and asking for its source
 * thus reach the same party.
 */
#include "host/drives/changer_drive_bay.hpp"

#include <utility>

namespace host {

ChangerDriveBay::ChangerDriveBay(DriveBay& other_drives, std::optional<DiskChanger> changer_a,
                                 std::optional<DiskChanger> changer_b)
    : other_drives_(other_drives), changers_{std::move(changer_a), std::move(changer_b)}
{
}

const DiskChanger* ChangerDriveBay::changer_of(int drive_number) const
{
    // Tested before the cast to an unsigned index: drive 1 becomes 0 and drive 2 becomes 1, but
    // drive 0 would wrap to a huge index.
    if (drive_number < 1 || drive_number > static_cast<int>(changers_.size())) {
        return nullptr;
    }
    const auto& changer = changers_[static_cast<std::size_t>(drive_number - 1)];
    return changer ? &*changer : nullptr;
}

DiskChanger* ChangerDriveBay::changer_of(int drive_number)
{
    // The cast takes off only the const that as_const put on, as this overload runs on a bay that
    // is not const.
    return const_cast<DiskChanger*>(std::as_const(*this).changer_of(drive_number));
}

machine::OpenedDrive ChangerDriveBay::open(int drive_number)
{
    if (DiskChanger* changer = changer_of(drive_number)) {
        return changer->open();
    }
    return other_drives_.open(drive_number);
}

void ChangerDriveBay::disk_done(int drive_number, machine::LabelRunEnd end)
{
    if (DiskChanger* changer = changer_of(drive_number)) {
        changer->disk_done(end);
        return;
    }
    other_drives_.disk_done(drive_number, end);
}

std::string ChangerDriveBay::changer_place() const
{
    const bool both = changers_[0] && changers_[1];
    std::string place;
    for (std::size_t i = 0; i < changers_.size(); ++i) {
        if (!changers_[i]) {
            continue;
        }
        if (!place.empty()) {
            place += "; ";
        }
        // Letters appear only when both drives have a changer, as in "A: x; B: y"; a changer in B
        // alone gives plain "y".
        if (both) {
            place += std::string(1, static_cast<char>('A' + i)) + ": ";
        }
        place += changers_[i]->place();
    }
    return place;
}

std::optional<machine::DiskSource> ChangerDriveBay::source(int drive_number) const
{
    if (const DiskChanger* changer = changer_of(drive_number)) {
        // A changer without an image gives nothing, and the other bay is not asked in its place.
        const auto image = changer->image();
        return image ? std::optional<machine::DiskSource>(machine::DiskSource{machine::SourceKind::image, *image})
                     : std::nullopt;
    }
    return other_drives_.source(drive_number);
}

std::vector<std::string> ChangerDriveBay::reports() const
{
    std::vector<std::string> lines;
    for (const auto& changer : changers_) {
        if (changer) {
            lines.push_back(changer->report());
        }
    }
    return lines;
}

}  // namespace host
