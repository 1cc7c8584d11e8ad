// Writes the seeds of the flux fuzz targets into two folders: small flux
// images made by the test kit's encoder (one cylinder of a disk, as HFE v1
// and v3, SCP and a KryoFlux stream, MFM and FM), and tracks for the
// decoder (flux times, cells, a stream).
//   tagscr_fuzz_flux_corpus IMAGE_FOLDER DECODER_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/flux_image_writer.hpp"

namespace {

test_kit::FluxDiskShape small_disk(bool fm)
{
    test_kit::FatImageBuilder builder(test_kit::floppy_format("360K"));
    builder.add("SEED       ", 0x08).add("README  TXT", 0x20, 100, 0x6000, 0x5A21);
    test_kit::FluxDiskShape shape;
    shape.image = builder.build();
    shape.cylinders = 1;
    shape.heads = 1;
    shape.sectors_per_track = 9;
    shape.data_rate_kbps = 250;
    shape.revolutions = 2;
    shape.fm = fm;
    shape.jitter_ns = 150;
    shape.drift = 0.02;
    return shape;
}

// The first byte of an image seed names its kind for the forced reading.
std::vector<std::uint8_t> kind_first(std::uint8_t kind, std::vector<std::uint8_t> bytes)
{
    bytes.insert(bytes.begin(), kind);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IMAGE_FOLDER DECODER_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path images(argv[1]);
    const std::filesystem::path tracks(argv[2]);
    for (const bool fm : {false, true}) {
        const auto shape = small_disk(fm);
        const std::string coding = fm ? "-fm" : "";
        test_kit::write_file((images / ("seed" + coding + ".hfe")).string(), kind_first(0, test_kit::hfe_image(shape)));
        test_kit::write_file((images / ("seed" + coding + "-v3.hfe")).string(),
                             kind_first(0, test_kit::hfe_image(shape, true)));
        test_kit::write_file((images / ("seed" + coding + ".scp")).string(), kind_first(1, test_kit::scp_image(shape)));
        const auto stream = test_kit::kryoflux_stream(shape, 0, 0);
        test_kit::write_file((images / ("seed" + coding + ".raw")).string(), kind_first(2, stream));
        test_kit::write_file((tracks / ("stream" + coding)).string(), kind_first(0x14, stream));
        const auto cells = test_kit::track_cells(shape, 0, 0, 0);
        std::vector<std::uint8_t> packed(1, 0x00);
        for (std::size_t i = 0; i < cells.size(); i += 8) {
            std::uint8_t byte = 0;
            for (std::size_t b = 0; b < 8 && i + b < cells.size(); ++b) {
                byte = static_cast<std::uint8_t>(byte | cells[i + b] << b);
            }
            packed.push_back(byte);
        }
        test_kit::write_file((tracks / ("cells" + coding)).string(), packed);
    }
    return 0;
}
