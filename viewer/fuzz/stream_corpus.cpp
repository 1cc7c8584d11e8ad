// Writes the seed streams of the printer stream fuzz target: the labels of
// both programs on both command sets, for a few disk sizes, and a label
// broken off in the middle.
//   tagview_fuzz_corpus FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/kit/label_streams.hpp"

namespace {

void write_seed(const std::filesystem::path& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tagview_fuzz_corpus FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    for (const auto set : {viewer::CommandSet::epson, viewer::CommandSet::ibm}) {
        const std::string kind(viewer::command_set_name(set));
        for (const int entries : {-1, 7, 56, 110}) {
            const test_kit::Disk disk{.entries = entries};
            const auto count = std::to_string(entries);
            write_seed(folder, kind + "-525-" + count, test_kit::label_525(set, disk));
            write_seed(folder, kind + "-35-" + count, test_kit::label_35(set, disk));
        }
        const auto whole = test_kit::label_525(set, test_kit::Disk{});
        write_seed(folder, kind + "-broken-off", whole.substr(0, whole.size() / 2) + whole);
    }
    return 0;
}
