// Feeds arbitrary bytes to the disk-image readers as a disk: mount, free
// space and whole directory searches, three ways: as a plain image; as an
// archived image (ImageDisk, TeleDisk, ...) read by LibDsk from a file in
// memory in a child process, as the drives read one; and as the message in
// which such a child hands its disk back. Any crash, sanitizer report, read
// outside the image (the memory sources refuse those, and the sanitizers see
// the rest) or endless search in this process is a fault. LibDsk itself is
// not safe on damaged images (it divides by zero or crashes within a few
// dozen inputs when run here); its faults end the child, which must come
// back as a read error.
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/drives/archive_child.hpp"
#include "host/drives/archived_disk.hpp"
#include "host/drives/image_drive.hpp"
#include "host/drives/sector_source.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/dos_attributes.hpp"

namespace {

// More than any root directory can hold (65535 slots).
constexpr std::size_t most_entries = 65536;

void search_all(machine::Drive& drive, const char* pattern, std::uint8_t mask)
{
    machine::FindRecord record{};
    auto result = drive.find_first(pattern, mask, record);
    std::size_t found = 0;
    while (result.ok() && result.value == machine::search_code::found) {
        if (record.back() != 0 || ++found > most_entries) {
            __builtin_trap();
        }
        result = drive.find_next(record);
    }
}

void read_whole_disk(std::unique_ptr<host::SectorSource> disk)
{
    auto opened = host::ImageDrive::mount(std::move(disk));
    if (!opened.drive) {
        return;
    }
    const auto space = opened.drive->free_space();
    if (space.ok() &&
        (space.value.free_clusters < 0 || space.value.sectors_per_cluster <= 0 || space.value.bytes_per_sector <= 0)) {
        __builtin_trap();
    }
    search_all(*opened.drive, "*.*", machine::attribute::any);
    search_all(*opened.drive, "A:????????.COM", 0);
}

// The reading child is not the fuzzer's: a sanitizer report in it (LibDsk's
// own memory errors, seen through the sanitizers' memcpy and fread) ends it
// as a crash would, and writes no crash file of the fuzzer.
[[maybe_unused]] const int child_leaves_the_fuzzer_alone =
    ::pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });

// LibDsk opens images by name: the input goes into a file in memory, which
// the child opens through /proc/self/fd.
void read_as_archive(const std::uint8_t* data, std::size_t size)
{
    host::UniqueFd file(::memfd_create("fuzz-image", MFD_CLOEXEC));
    if (!file.valid() || ::write(file.get(), data, size) != static_cast<ssize_t>(size)) {
        __builtin_trap();
    }
    auto reading = host::read_archive_apart(file.get(), size, nullptr);
    const auto passed = host::decode_reading(host::encode_reading(reading));
    if (!passed || !(*passed == reading)) {
        __builtin_trap();
    }
    if (reading.fault == machine::DeviceFault::none) {
        read_whole_disk(std::make_unique<host::ArchivedSectorSource>(std::move(reading.disk)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    read_whole_disk(std::make_unique<host::MemorySectorSource>(std::vector<std::uint8_t>(data, data + size)));
    read_as_archive(data, size);
    if (auto message = host::decode_reading(std::span(data, size));
        message && message->fault == machine::DeviceFault::none) {
        read_whole_disk(std::make_unique<host::ArchivedSectorSource>(std::move(message->disk)));
    }
    return 0;
}
