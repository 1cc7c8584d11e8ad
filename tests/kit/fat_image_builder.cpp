/*
 * Turns a floppy format and a list of root entries into the bytes of a whole disk image. The add
 * calls only collect slots, cluster chains and bad clusters, handing out cluster numbers from 2
 * upwards; build then lays out the boot sector, the FAT copies and the root directory at offsets
 * worked out from the format. File contents are never written, so the data area stays zero. An
 * entry too big for the disk is refused when it is added, too many slots only at build.
 */
#include "tests/kit/fat_image_builder.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace test_kit {
namespace {

// Low byte first, as FAT stores its numbers. The upper half of `value` is dropped without a check,
// so a caller must know that it fits.
void put16(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

// Writes neither padding nor an end mark, so fixed-width fields need text already filled up with
// blanks.
void put_text(std::span<std::uint8_t> bytes, std::size_t at, std::string_view text)
{
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

constexpr std::uint8_t directory_bit = 0x10;
constexpr std::uint8_t volume_label_bit = 0x08;

}  // namespace

// The table lives until the process ends, so references into it may be kept. Bytes per sector,
// reserved sectors and FAT count are not listed and take the defaults of FloppyFormat: 512, 1 and
// 2.
const std::vector<FloppyFormat>& standard_floppy_formats()
{
    // name, sectors, sectors/cluster, root entries, sectors/FAT, media, sectors/track, heads
    static const std::vector<FloppyFormat> formats{
        {"160K", 320, 1, 64, 1, 0xFE, 8, 1},     {"180K", 360, 1, 64, 2, 0xFC, 9, 1},
        {"320K", 640, 2, 112, 1, 0xFF, 8, 2},    {"360K", 720, 2, 112, 2, 0xFD, 9, 2},
        {"720K", 1440, 2, 112, 3, 0xF9, 9, 2},   {"1.2M", 2400, 1, 224, 7, 0xF9, 15, 2},
        {"1.44M", 2880, 1, 224, 9, 0xF0, 18, 2}, {"1.68M DMF", 3360, 4, 16, 3, 0xF0, 21, 2},
        {"2.88M", 5760, 2, 240, 9, 0xF0, 36, 2},
    };
    return formats;
}

// The name must match exactly, as in "1.68M DMF"; an unknown one throws.
const FloppyFormat& floppy_format(std::string_view name)
{
    for (const FloppyFormat& format : standard_floppy_formats()) {
        if (format.name == name) {
            return format;
        }
    }
    throw std::invalid_argument("no such floppy format");
}

Slot directory_slot(std::string_view name11, std::uint8_t attributes, std::uint32_t size, std::uint16_t time,
                    std::uint16_t date, std::uint16_t first_cluster)
{
    Slot slot{};
    // Blanks first, so that a name shorter than 11 bytes is padded; a longer one is cut.
    std::fill_n(slot.begin(), 11, std::uint8_t{' '});
    std::copy_n(name11.begin(), std::min<std::size_t>(name11.size(), 11), slot.begin());
    slot[11] = attributes;
    put16(slot, 22, time);
    put16(slot, 24, date);
    put16(slot, 26, first_cluster);
    put32(slot, 28, size);
    return slot;
}

FatImageBuilder::FatImageBuilder(FloppyFormat format) : format_(std::move(format)) {}

FatImageBuilder& FatImageBuilder::add(std::string_view name11, std::uint8_t attributes, std::uint32_t size,
                                      std::uint16_t time, std::uint16_t date)
{
    const std::uint32_t cluster_bytes = std::uint32_t{format_.sectors_per_cluster} * format_.bytes_per_sector;
    // Rounds up to whole clusters. On a 360K disk, with clusters of 1024 bytes, 1025 bytes take
    // two clusters and an empty file takes none.
    std::uint32_t clusters = (size + cluster_bytes - 1) / cluster_bytes;
    if ((attributes & directory_bit) != 0) {
        clusters = 1;
    }
    // Tested after the directory bit, so an entry with both bits set gets no cluster.
    if ((attributes & volume_label_bit) != 0) {
        clusters = 0;
    }
    // Cluster numbers start at 2, so `next_cluster_ - 2` is how many are already given to chains.
    if (next_cluster_ - 2 + clusters > cluster_count()) {
        throw std::length_error("the image has no room for the file");
    }
    // An entry without clusters has 0 as its first cluster, which is never the number of a data
    // cluster.
    const auto first = static_cast<std::uint16_t>(clusters == 0 ? 0 : next_cluster_);
    // A directory's slot holds size 0 whatever the caller passed, as FAT directories do.
    const std::uint32_t stored_size = (attributes & directory_bit) != 0 ? 0 : size;
    slots_.push_back(directory_slot(name11, attributes, stored_size, time, date, first));
    if (clusters != 0) {
        chains_.push_back({next_cluster_, clusters});
        next_cluster_ += clusters;
    }
    return *this;
}

FatImageBuilder& FatImageBuilder::add_slot(const Slot& slot)
{
    slots_.push_back(slot);
    return *this;
}

FatImageBuilder& FatImageBuilder::mark_bad_cluster(std::uint32_t cluster)
{
    // Only noted here; fat_bytes writes the mark. The counter feeds clusters_used, so marking the
    // same cluster twice counts twice.
    bad_.push_back(cluster);
    ++bad_clusters_;
    return *this;
}

FatImageBuilder& FatImageBuilder::without_bpb()
{
    with_bpb_ = false;
    return *this;
}

// Sectors left over after the last whole cluster do not count. For 360K the data starts at sector
// 12 (1 boot, 4 FAT, 7 root), leaving 708 sectors, or 354 clusters.
std::uint32_t FatImageBuilder::cluster_count() const
{
    const std::uint32_t data_sectors =
        format_.total_sectors - static_cast<std::uint32_t>(data_offset() / format_.bytes_per_sector);
    return data_sectors / format_.sectors_per_cluster;
}

std::size_t FatImageBuilder::fat_offset() const
{
    return std::size_t{format_.reserved_sectors} * format_.bytes_per_sector;
}

std::size_t FatImageBuilder::root_offset() const
{
    return fat_offset() + std::size_t{format_.fat_count} * format_.sectors_per_fat * format_.bytes_per_sector;
}

std::size_t FatImageBuilder::data_offset() const
{
    const std::size_t root_bytes = std::size_t{format_.root_entries} * 32;
    const std::size_t sector = format_.bytes_per_sector;
    // The root directory takes whole sectors, so its size is rounded up: 112 slots are 3584 bytes,
    // exactly 7 sectors of 512.
    return root_offset() + (root_bytes + sector - 1) / sector * sector;
}

void FatImageBuilder::set_fat_entry(std::vector<std::uint8_t>& fat, std::uint32_t cluster, std::uint32_t value) const
{
    if (!twelve_bit()) {
        put16(fat, cluster * 2, value);
        return;
    }
    // Two 12-bit entries share three bytes, so each write must keep the neighbour's half of the
    // middle byte. Cluster 2 set to 3 and cluster 3 set to 0xFFF give the bytes 03 F0 FF from
    // offset 3.
    const std::size_t at = cluster + cluster / 2;
    if (cluster % 2 == 0) {
        fat[at] = static_cast<std::uint8_t>(value);
        fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
        fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | ((value & 0x0F) << 4));
        fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
    }
}

std::vector<std::uint8_t> FatImageBuilder::fat_bytes() const
{
    const std::uint32_t end_of_chain = twelve_bit() ? 0xFFF : 0xFFFF;
    const std::uint32_t bad_cluster = twelve_bit() ? 0xFF7 : 0xFFF7;
    std::vector<std::uint8_t> fat(std::size_t{format_.sectors_per_fat} * format_.bytes_per_sector);
    // Entry 0 repeats the media byte below set bits, 0xFFD for a 360K disk; entry 1 is reserved
    // too. That is why files start at cluster 2.
    set_fat_entry(fat, 0, (end_of_chain & ~0xFFu) | format_.media);
    set_fat_entry(fat, 1, end_of_chain);
    for (const Chain& chain : chains_) {
        for (std::uint32_t i = 0; i < chain.length; ++i) {
            const std::uint32_t cluster = chain.first + i;
            // Each cluster points to the next and the last holds the end mark: a chain of three
            // from 2 gives 3, 4, end.
            set_fat_entry(fat, cluster, i + 1 == chain.length ? end_of_chain : cluster + 1);
        }
    }
    // Comes after the chains, so a cluster that is both in a file and marked bad ends up bad,
    // which cuts the chain there.
    for (const std::uint32_t cluster : bad_) {
        set_fat_entry(fat, cluster, bad_cluster);
    }
    return fat;
}

void FatImageBuilder::write_boot_sector(std::span<std::uint8_t> boot) const
{
    // A short jump over the parameter block: 2 bytes of instruction plus 0x3C lands at byte 62,
    // just behind the last field written below.
    boot[0] = 0xEB;
    boot[1] = 0x3C;
    boot[2] = 0x90;
    if (!with_bpb_) {
        // What stands there on a DOS 1.x disk is boot code, not figures.
        std::fill(boot.begin() + 3, boot.begin() + 62, std::uint8_t{0x00});
        return;
    }
    put_text(boot, 3, "TESTFAT ");
    put16(boot, 11, format_.bytes_per_sector);
    boot[13] = format_.sectors_per_cluster;
    put16(boot, 14, format_.reserved_sectors);
    boot[16] = format_.fat_count;
    put16(boot, 17, format_.root_entries);
    // The count goes in the 16-bit field if it fits, otherwise in the 32-bit one; the field not
    // used stays zero, which tells a reader to look at the other.
    if (format_.total_sectors <= 0xFFFF) {
        put16(boot, 19, format_.total_sectors);
    } else {
        put32(boot, 32, format_.total_sectors);
    }
    boot[21] = format_.media;
    put16(boot, 22, format_.sectors_per_fat);
    put16(boot, 24, format_.sectors_per_track);
    put16(boot, 26, format_.heads);
    // Marks the extended fields after it (serial number, label and type text) as present.
    boot[38] = 0x29;
    put32(boot, 39, 0x12345678);
    put_text(boot, 43, "NO NAME    ");
    put_text(boot, 54, twelve_bit() ? "FAT12   " : "FAT16   ");
    boot[510] = 0x55;
    boot[511] = 0xAA;
}

std::vector<std::uint8_t> FatImageBuilder::build() const
{
    if (slots_.size() > format_.root_entries) {
        throw std::length_error("more slots than the root directory holds");
    }
    // Starts all zero, so free FAT entries, unused root slots and the data area need no further
    // writing.
    std::vector<std::uint8_t> image(std::size_t{format_.total_sectors} * format_.bytes_per_sector);
    write_boot_sector(std::span(image).first(std::min<std::size_t>(512, image.size())));
    const std::vector<std::uint8_t> fat = fat_bytes();
    // All copies are the same, one right behind the other; `fat.size()` is exactly the room that
    // root_offset allows for each.
    for (std::size_t copy = 0; copy < format_.fat_count; ++copy) {
        std::copy(fat.begin(), fat.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(fat_offset() + copy * fat.size()));
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        std::copy(slots_[i].begin(), slots_[i].end(),
                  image.begin() + static_cast<std::ptrdiff_t>(root_offset() + i * slots_[i].size()));
    }
    return image;
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that could not be opened, since the write then fails as well.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace test_kit
