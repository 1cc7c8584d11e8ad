#include "host/drives/image_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/drives/archive_child.hpp"
#include "host/drives/archived_disk.hpp"
#include "host/drives/boot_sector.hpp"
#include "host/drives/flux_image.hpp"
#include "host/drives/gzip_image.hpp"
#include "host/drives/host_sector_source.hpp"
#include "host/drives/image_drive.hpp"
#include "host/drives/image_endings.hpp"

namespace host {
namespace {

// What is said of an image's content names the image: "disk07.imd: ...".
std::string named(const std::filesystem::path& path, std::string_view detail)
{
    return detail.empty() ? std::string() : path.filename().string() + ": " + std::string(detail);
}

machine::OpenedDrive open_archived(int fd, std::uint64_t size, const std::filesystem::path& path)
{
    ArchiveReading reading = read_archive_apart(fd, size, libdsk_driver_named(path.filename().string()));
    if (reading.fault != machine::DeviceFault::none) {
        return {nullptr, reading.fault, named(path, reading.detail)};
    }
    for (SectorFlaw& flaw : reading.disk.flaws) {
        flaw.detail = named(path, flaw.detail);
    }
    return ImageDrive::mount(std::make_unique<ArchivedSectorSource>(std::move(reading.disk)));
}

// The disk of a flux image, its details naming the image.
ArchiveReading read_named_flux(OpenedFlux opened, const std::filesystem::path& path)
{
    ArchiveReading reading;
    if (!opened.container) {
        reading.fault = machine::DeviceFault::unknown_media;
        reading.detail = named(path, opened.problem);
        return reading;
    }
    reading = read_flux_disk(*opened.container);
    reading.detail = named(path, reading.detail);
    for (SectorFlaw& flaw : reading.disk.flaws) {
        flaw.detail = named(path, flaw.detail);
    }
    return reading;
}

machine::OpenedDrive mounted(ArchiveReading reading)
{
    if (reading.fault != machine::DeviceFault::none) {
        return {nullptr, reading.fault, std::move(reading.detail)};
    }
    return ImageDrive::mount(std::make_unique<ArchivedSectorSource>(std::move(reading.disk)));
}

// A file as it stands now: which file under which name, its size and the
// times of its last change.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    std::string path;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identity_of(int fd, const std::filesystem::path& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, ns(info.st_mtim), ns(info.st_ctim), path.string()};
}

// The last flux disk read, by its file's identity. A label run opens its
// drive twice (the free space, then the entries), and decoding a flux image
// takes a tenth of a second and more; a file changed or put in place since
// is read afresh, as every image is.
class RememberedFluxDisk {
public:
    std::optional<ArchivedDisk> recall(const FileIdentity& identity)
    {
        const std::lock_guard lock(mutex_);
        if (identity_ != identity) {
            return std::nullopt;
        }
        return disk_;
    }
    void keep(const FileIdentity& identity, const ArchivedDisk& disk)
    {
        const std::lock_guard lock(mutex_);
        identity_ = identity;
        disk_ = disk;
    }

private:
    std::mutex mutex_;
    std::optional<FileIdentity> identity_;
    ArchivedDisk disk_;
};

RememberedFluxDisk& last_flux_disk()
{
    static RememberedFluxDisk remembered;
    return remembered;
}

}  // namespace

machine::OpenedDrive open_flux(OpenedFlux opened, const std::filesystem::path& path)
{
    return mounted(read_named_flux(std::move(opened), path));
}

const char* libdsk_driver_named(std::string_view name)
{
    const ImageEnding* ending = image_ending_of(name);
    return ending ? ending->libdsk_driver : nullptr;
}

machine::OpenedDrive open_image_file(UniqueFd fd, std::uint64_t size, const std::filesystem::path& path)
{
    const auto identity = identity_of(fd.get(), path);
    if (identity) {
        if (auto disk = last_flux_disk().recall(*identity)) {
            return ImageDrive::mount(std::make_unique<ArchivedSectorSource>(std::move(*disk)));
        }
    }
    if (is_gzip_file(fd.get())) {
        UnpackedImage unpacked = unpack_gzip(fd.get());
        if (unpacked.fault != machine::DeviceFault::none) {
            return {nullptr, unpacked.fault, named(path, unpacked.detail)};
        }
        fd = std::move(unpacked.image);
        size = unpacked.size;
    }
    const int image_fd = fd.get();
    auto plain = std::make_unique<HostSectorSource>(std::move(fd), size, path.string());
    if (const FluxFormat* flux = flux_format_of(*plain)) {
        ArchiveReading reading = read_named_flux(flux->open(std::move(plain), path), path);
        if (reading.fault == machine::DeviceFault::none && identity && flux->whole_disk_in_file) {
            last_flux_disk().keep(*identity, reading.disk);
        }
        return mounted(std::move(reading));
    }
    const auto volume = find_volume(*plain);
    if (volume.ok()) {
        return ImageDrive::mount_found(std::move(plain), volume.value);
    }
    if (volume.fault != machine::DeviceFault::unknown_media) {
        return ImageDrive::mount(std::move(plain));
    }
    // The plain source still owns the file while the archive is read.
    machine::OpenedDrive archived = open_archived(image_fd, size, path);
    if (archived.fault == machine::DeviceFault::unknown_media) {
        // No archive either: the plain reader's word on it.
        return ImageDrive::mount(std::move(plain));
    }
    return archived;
}

}  // namespace host
