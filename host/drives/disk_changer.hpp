// A disk changer: a box of images that stands in one drive. The first label
// run reads the first image; a run that ends with a label, with the operator
// skipping the disk, or with an image that cannot be read as a disk, puts the
// next one in; a run that any other error breaks off (the drive not ready,
// the printer) leaves the image in, so the next run tries it again. After
// the last image the drive is empty.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/drives/drive_wiring.hpp"
#include "machine/drive.hpp"

namespace host {

class DiskChanger {
public:
    using Opener = std::function<machine::OpenedDrive(const std::filesystem::path&)>;

    // `open_image` opens one image (the host's drives: open_host_drive).
    DiskChanger(ImageBox box, Opener open_image);

    // The image in the drive now. Its faults' detail lines name it; after
    // the last image: drive_not_ready, "no more disks in box3/".
    [[nodiscard]] machine::OpenedDrive open() const;
    // The image in the drive now; nothing after the last.
    [[nodiscard]] std::optional<std::filesystem::path> image() const;
    void disk_done(machine::LabelRunEnd end);

    // "disk07.imd, 7 of 48"; after the last image "no more disks in box3/".
    [[nodiscard]] std::string place() const;

    // "box3/: labelled 40 of 48; skipped disk19.imd; unreadable disk07.cqm (57)"
    [[nodiscard]] std::string report() const;

private:
    ImageBox box_;
    Opener open_image_;
    std::size_t current_ = 0;
    std::size_t labelled_ = 0;
    std::vector<std::string> skipped_;
    std::vector<std::string> unreadable_;  // "disk07.cqm (57)"
};

}  // namespace host
