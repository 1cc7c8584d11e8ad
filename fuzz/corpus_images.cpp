// Writes the seed images of the image-reader fuzz target into a folder:
// small FAT12 and FAT16 volumes (cut after their root directory, which is
// all the reader needs), a DOS 1.x disk and a few awkward directories.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/kit/fat_image_builder.hpp"

namespace {

using test_kit::FatImageBuilder;
using test_kit::FloppyFormat;

constexpr std::uint8_t archive = 0x20;
constexpr std::uint8_t directory = 0x10;
constexpr std::uint8_t volume_label = 0x08;
// Two attribute bits in one value, hidden 0x02 and system 0x04.
constexpr std::uint8_t hidden_system = 0x06;

std::vector<std::uint8_t> cut_after_root(const FatImageBuilder& builder)
{
    auto image = builder.build();
    // Keeps only the bytes before the data area, so the sizes in the directory entries outlive the
    // file contents.
    image.resize(builder.data_offset());
    return image;
}

FatImageBuilder with_files(FatImageBuilder builder)
{
    // Names are the 11 bytes of a directory entry, 8 for the name and 3 for the extension, padded
    // with blanks. The raw slots bring in special cases of FAT: a first byte 0xE5 marks a deleted
    // entry, 0x05 stands for a real 0xE5, and attribute 0x0F marks a piece of a long name. The
    // literal is split after 0xE5 because the E that follows is a hex digit and would be read as
    // part of the escape.
    builder.add("DISK LABEL ", volume_label)
        .add("IO      SYS", hidden_system, 2000)
        .add("COMMAND COM", archive, 3000, 0x6000, 0x1065)
        .add("GAMES      ", directory)
        .add_slot(test_kit::directory_slot("\xE5"
                                           "ELETED TXT",
                                           archive))
        .add_slot(test_kit::directory_slot("A\0b\0c\0", 0x0F))
        .add_slot(test_kit::directory_slot("\x05"
                                           "KANJI  TXT",
                                           archive));
    return builder;
}

void write(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& image)
{
    test_kit::write_file((folder / name).string(), image);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const FloppyFormat tiny{"tiny", 32, 1, 16, 1, 0xF8, 8, 1};
    const FloppyFormat small_sectors{"small sectors", 1024, 2, 32, 6, 0xF0, 8, 1, 128};
    const FloppyFormat fat16{"fat16", 32768, 4, 512, 32, 0xF8, 63, 16};

    write(folder, "tiny.img", with_files(FatImageBuilder(tiny)).build());
    write(folder, "small_sectors.img", cut_after_root(with_files(FatImageBuilder(small_sectors))));
    write(folder, "floppy_1440.img", cut_after_root(with_files(FatImageBuilder(test_kit::floppy_format("1.44M")))));
    write(folder, "floppy_dmf.img", cut_after_root(with_files(FatImageBuilder(test_kit::floppy_format("1.68M DMF")))));
    write(folder, "fat16.img", cut_after_root(with_files(FatImageBuilder(fat16))));
    // Built without a parameter block, as DOS 1.x disks were, and written whole.
    write(folder, "dos1_160k.img", with_files(FatImageBuilder(test_kit::floppy_format("160K")).without_bpb()).build());
    FatImageBuilder full_root(tiny);
    // The names run from FILE1000TXT to FILE1015TXT; starting at 1000 keeps each at 11 characters.
    // The 16 entries fill the root directory of `tiny`, so no free slot is left to mark its end.
    for (int i = 0; i < 16; ++i) {
        full_root.add("FILE" + std::to_string(1000 + i) + "TXT", archive);
    }
    write(folder, "full_root.img", full_root.build());
    return 0;
}
