// Builds FAT12/FAT16 disk images in memory for the drive tests and the fuzz
// seeds: a boot sector with a BIOS parameter block (or none, as DOS 1.x
// wrote them), the FATs with a contiguous cluster chain for each file, and
// the root directory slots in the order they were added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test_kit {

struct FloppyFormat {
    std::string name;
    std::uint32_t total_sectors = 0;
    std::uint8_t sectors_per_cluster = 1;
    std::uint16_t root_entries = 0;
    std::uint16_t sectors_per_fat = 0;
    std::uint8_t media = 0;
    std::uint16_t sectors_per_track = 0;
    std::uint16_t heads = 0;
    std::uint16_t bytes_per_sector = 512;
    std::uint16_t reserved_sectors = 1;
    std::uint8_t fat_count = 2;
};

// The standard PC floppy formats, 160K to 2.88M, DMF included.
const std::vector<FloppyFormat>& standard_floppy_formats();
const FloppyFormat& floppy_format(std::string_view name);

using Slot = std::array<std::uint8_t, 32>;

// A root-directory slot; `name11` is the 8+3 bytes as they stand on disk.
Slot directory_slot(std::string_view name11, std::uint8_t attributes, std::uint32_t size = 0, std::uint16_t time = 0,
                    std::uint16_t date = 0, std::uint16_t first_cluster = 0);

class FatImageBuilder {
public:
    explicit FatImageBuilder(FloppyFormat format);

    // An entry in the next root slot. Files get ceil(size / cluster size)
    // clusters, directories one; a volume label gets none.
    FatImageBuilder& add(std::string_view name11, std::uint8_t attributes, std::uint32_t size = 0,
                         std::uint16_t time = 0, std::uint16_t date = 0);
    // A slot written as it is, with no clusters (deleted, long-name, end mark).
    FatImageBuilder& add_slot(const Slot& slot);
    FatImageBuilder& mark_bad_cluster(std::uint32_t cluster);
    // A DOS 1.x disk: the boot sector holds code but no parameter block.
    FatImageBuilder& without_bpb();

    [[nodiscard]] std::vector<std::uint8_t> build() const;

    [[nodiscard]] std::uint32_t cluster_count() const;
    [[nodiscard]] std::uint32_t clusters_used() const { return next_cluster_ - 2 + bad_clusters_; }
    [[nodiscard]] bool twelve_bit() const { return cluster_count() < 4085; }
    [[nodiscard]] std::size_t fat_offset() const;
    [[nodiscard]] std::size_t root_offset() const;
    [[nodiscard]] std::size_t data_offset() const;

private:
    void set_fat_entry(std::vector<std::uint8_t>& fat, std::uint32_t cluster, std::uint32_t value) const;
    void write_boot_sector(std::span<std::uint8_t> boot) const;
    [[nodiscard]] std::vector<std::uint8_t> fat_bytes() const;

    struct Chain {
        std::uint32_t first = 0;
        std::uint32_t length = 0;
    };

    FloppyFormat format_;
    std::vector<Slot> slots_;
    std::vector<Chain> chains_;
    std::vector<std::uint32_t> bad_;
    std::uint32_t next_cluster_ = 2;
    std::uint32_t bad_clusters_ = 0;
    bool with_bpb_ = true;
};

// Writes `bytes` to a new file at `path` (for tests that go through the host).
void write_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace test_kit
