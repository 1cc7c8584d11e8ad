// Drives A and B with a disk changer in either or both of them; a drive
// without one is the other bay's (the host's drives, looked at afresh).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/drives/disk_changer.hpp"
#include "machine/drive.hpp"

namespace host {

class ChangerDriveBay final : public machine::DriveBay {
public:
    ChangerDriveBay(DriveBay& other_drives, std::optional<DiskChanger> changer_a, std::optional<DiskChanger> changer_b);

    machine::OpenedDrive open(int drive_number) override;
    void disk_done(int drive_number, machine::LabelRunEnd end) override;
    // The place of each changer; "A: ..., B: ..." when both drives hold one.
    [[nodiscard]] std::string changer_place() const override;
    [[nodiscard]] std::optional<machine::DiskSource> source(int drive_number) const override;

    // One line for each changer, A first: what became of its box.
    [[nodiscard]] std::vector<std::string> reports() const;

private:
    [[nodiscard]] DiskChanger* changer_of(int drive_number);
    [[nodiscard]] const DiskChanger* changer_of(int drive_number) const;

    machine::DriveBay& other_drives_;
    std::array<std::optional<DiskChanger>, 2> changers_;
};

}  // namespace host
