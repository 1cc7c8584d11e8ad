// A disk changer: a box of images that stands in one drive. The first label
// run reads the first image; a run that ends with a label, or with the
// operator skipping the disk, puts the next one in; a run that an error
// breaks off leaves the image in, so the next run tries it again. After the
// last image the drive is empty.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/drives/drive.hpp"
#include "machine/drives/drive_wiring.hpp"

namespace machine {

class DiskChanger {
public:
    using Opener = std::function<OpenedDrive(const std::filesystem::path&)>;

    // `open_image` opens one image (the host's drives: open_host_drive).
    DiskChanger(ImageBox box, Opener open_image);

    // The image in the drive now. Its faults' detail lines name it; after
    // the last image: drive_not_ready, "no more disks in box3/".
    [[nodiscard]] OpenedDrive open() const;
    // The image in the drive now; nothing after the last.
    [[nodiscard]] std::optional<std::filesystem::path> image() const;
    void disk_done(DiskOutcome outcome);

    // "box3/: labelled 41 of 48; skipped disk07.imd, disk19.imd"
    [[nodiscard]] std::string report() const;

private:
    ImageBox box_;
    Opener open_image_;
    std::size_t current_ = 0;
    std::size_t labelled_ = 0;
    std::vector<std::string> skipped_;
};

}  // namespace machine
