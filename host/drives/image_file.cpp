#include "host/drives/image_file.hpp"

#include <fcntl.h>

#include <memory>
#include <string>

#include "host/drives/archive_child.hpp"
#include "host/drives/archived_disk.hpp"
#include "host/drives/boot_sector.hpp"
#include "host/drives/flux_image.hpp"
#include "host/drives/gzip_image.hpp"
#include "host/drives/host_sector_source.hpp"
#include "host/drives/image_drive.hpp"
#include "host/drives/image_endings.hpp"

namespace machine {
namespace {

// What is said of an image's content names the image: "disk07.imd: ...".
std::string named(const std::filesystem::path& path, std::string_view detail)
{
    return detail.empty() ? std::string() : path.filename().string() + ": " + std::string(detail);
}

OpenedDrive open_archived(int fd, std::uint64_t size, const std::filesystem::path& path)
{
    ArchiveReading reading = read_archive_apart(fd, size, libdsk_driver_named(path.filename().string()));
    if (reading.fault != DeviceFault::none) {
        return {nullptr, reading.fault, named(path, reading.detail)};
    }
    for (SectorFlaw& flaw : reading.disk.flaws) {
        flaw.detail = named(path, flaw.detail);
    }
    return ImageDrive::mount(std::make_unique<ArchivedSectorSource>(std::move(reading.disk)));
}

}  // namespace

OpenedDrive open_flux(OpenedFlux opened, const std::filesystem::path& path)
{
    if (!opened.container) {
        return {nullptr, DeviceFault::unknown_media, named(path, opened.problem)};
    }
    ArchiveReading reading = read_flux_disk(*opened.container);
    if (reading.fault != DeviceFault::none) {
        return {nullptr, reading.fault, named(path, reading.detail)};
    }
    for (SectorFlaw& flaw : reading.disk.flaws) {
        flaw.detail = named(path, flaw.detail);
    }
    return ImageDrive::mount(std::make_unique<ArchivedSectorSource>(std::move(reading.disk)));
}

const char* libdsk_driver_named(std::string_view name)
{
    const ImageEnding* ending = image_ending_of(name);
    return ending ? ending->libdsk_driver : nullptr;
}

OpenedDrive open_image_file(UniqueFd fd, std::uint64_t size, const std::filesystem::path& path)
{
    if (is_gzip_file(fd.get())) {
        UnpackedImage unpacked = unpack_gzip(fd.get());
        if (unpacked.fault != DeviceFault::none) {
            return {nullptr, unpacked.fault, named(path, unpacked.detail)};
        }
        fd = std::move(unpacked.image);
        size = unpacked.size;
    }
    const int image_fd = fd.get();
    auto plain = std::make_unique<HostSectorSource>(std::move(fd), size, path.string());
    if (const FluxFormat* flux = flux_format_of(*plain)) {
        return open_flux(flux->open(std::move(plain), path), path);
    }
    const auto volume = find_volume(*plain);
    if (volume.ok()) {
        return ImageDrive::mount_found(std::move(plain), volume.value);
    }
    if (volume.fault != DeviceFault::unknown_media) {
        return ImageDrive::mount(std::move(plain));
    }
    // The plain source still owns the file while the archive is read.
    OpenedDrive archived = open_archived(image_fd, size, path);
    if (archived.fault == DeviceFault::unknown_media) {
        // No archive either: the plain reader's word on it.
        return ImageDrive::mount(std::move(plain));
    }
    return archived;
}

}  // namespace machine
