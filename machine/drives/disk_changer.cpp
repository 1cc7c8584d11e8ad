/*
 * Works through a box of images in order, one at a time. Opening does not move the place, so
 * repeated opens read the same image until disk_done steps on. Once the place reaches the end of
 * the box, open reports drive_not_ready and disk_done does nothing.
 */
#include "machine/drives/disk_changer.hpp"

namespace machine {
namespace {

std::string with_image_name(const std::string& image, const std::string& detail)
{
    // A detail that already begins with the image's name is kept, so the name does not appear
    // twice.
    if (detail.starts_with(image)) {
        return detail;
    }
    return detail.empty() ? image : image + ": " + detail;
}

}  // namespace

DiskChanger::DiskChanger(ImageBox box, Opener open_image) : box_(std::move(box)), open_image_(std::move(open_image))
{
}

OpenedDrive DiskChanger::open() const
{
    if (current_ >= box_.images.size()) {
        return {nullptr, DeviceFault::drive_not_ready, "no more disks in " + box_.name};
    }
    const std::filesystem::path& image = box_.images[current_];
    OpenedDrive opened = open_image_(image);
    if (!opened.drive) {
        opened.detail = with_image_name(image.filename().string(), opened.detail);
    }
    return opened;
}

std::optional<std::filesystem::path> DiskChanger::image() const
{
    if (current_ >= box_.images.size()) {
        return std::nullopt;
    }
    return box_.images[current_];
}

void DiskChanger::disk_done(DiskOutcome outcome)
{
    if (current_ >= box_.images.size()) {
        return;
    }
    if (outcome == DiskOutcome::labelled) {
        ++labelled_;
    } else {
        // Unreadable disks are listed here together with those the operator skipped.
        skipped_.push_back(box_.images[current_].filename().string());
    }
    ++current_;
}

std::string DiskChanger::report() const
{
    std::string line = box_.name + ": labelled " + std::to_string(labelled_) + " of " +
                       std::to_string(box_.images.size());
    // With four images, two of them labelled, the line reads "box: labelled 2 of 4; skipped a.img,
    // b.img".
    for (std::size_t i = 0; i < skipped_.size(); ++i) {
        line += (i == 0 ? "; skipped " : ", ") + skipped_[i];
    }
    return line;
}

}  // namespace machine
