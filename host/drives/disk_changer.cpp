/*
 * Steps through the images of a box with one index, `current_`, that open(), image(), place() and
 * report() leave alone and disk_done() moves on. An index equal to the number of images means the
 * box is used up, so an empty box starts in that state. The images are opened afresh by
 * `open_image_` at each open(), and the outcomes gathered by disk_done() are what report() puts
 * into words.
 */
#include "host/drives/disk_changer.hpp"

#include <string_view>

namespace host {
namespace {

// A detail that already begins with the image's name is kept, so the name is not told twice: for
// disk07.imd, "bad" becomes "disk07.imd: bad", which would then stay as it is.
std::string with_image_name(const std::string& image, const std::string& detail)
{
    if (detail.starts_with(image)) {
        return detail;
    }
    return detail.empty() ? image : image + ": " + detail;
}

// "; skipped disk07.imd, disk19.imd" after the line, when there are any.
void append_names(std::string& line, std::string_view heading, const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        line += (i == 0 ? "; " + std::string(heading) + " " : std::string(", ")) + names[i];
    }
}

}  // namespace

DiskChanger::DiskChanger(ImageBox box, Opener open_image) : box_(std::move(box)), open_image_(std::move(open_image)) {}

machine::OpenedDrive DiskChanger::open() const
{
    if (current_ >= box_.images.size()) {
        return {nullptr, machine::DeviceFault::drive_not_ready, "no more disks in " + box_.name};
    }
    const std::filesystem::path& image = box_.images[current_];
    machine::OpenedDrive opened = open_image_(image);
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

void DiskChanger::disk_done(machine::LabelRunEnd end)
{
    if (current_ >= box_.images.size()) {
        return;
    }
    const std::string image = box_.images[current_].filename().string();
    switch (end.outcome) {
    case machine::DiskOutcome::labelled: ++labelled_; break;
    case machine::DiskOutcome::skipped: skipped_.push_back(image); break;
    case machine::DiskOutcome::unreadable:
        unreadable_.push_back(image + " (" + std::to_string(end.error_number) + ")");
        break;
    }
    // The next image goes in whatever the outcome was, so a run that is to be tried again on the
    // same image must not be reported here.
    ++current_;
}

std::string DiskChanger::place() const
{
    if (current_ >= box_.images.size()) {
        return "no more disks in " + box_.name;
    }
    return box_.images[current_].filename().string() + ", " + std::to_string(current_ + 1) + " of " +
           std::to_string(box_.images.size());
}

std::string DiskChanger::report() const
{
    std::string line =
        box_.name + ": labelled " + std::to_string(labelled_) + " of " + std::to_string(box_.images.size());
    append_names(line, "skipped", skipped_);
    append_names(line, "unreadable", unreadable_);
    return line;
}

}  // namespace host
