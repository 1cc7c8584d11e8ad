// Feeds arbitrary bytes to the walk of a disk's whole tree as a plain image:
// mount, the whole tree, and the bytes of each of its files. Any crash,
// sanitizer report, read outside the image (the memory source refuses
// those), endless walk, an entry past the bounds of machine/drive.hpp, a path
// deeper than the depth bound or a file's bytes beyond what was asked is a
// fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/drives/image_drive.hpp"
#include "host/drives/sector_source.hpp"

namespace {

constexpr std::size_t most_bytes = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto opened = host::ImageDrive::mount(
        std::make_unique<host::MemorySectorSource>(std::vector<std::uint8_t>(data, data + size)));
    if (!opened.drive) {
        return 0;
    }
    const auto tree = opened.drive->whole_tree();
    if (!tree.ok()) {
        return 0;
    }
    if (tree.value.entries.size() > machine::tree_entry_bound || tree.value.root_count > tree.value.entries.size()) {
        __builtin_trap();
    }
    for (const auto& entry : tree.value.entries) {
        if (static_cast<std::size_t>(std::count(entry.path.begin(), entry.path.end(), '\\')) >=
            machine::tree_depth_bound) {
            __builtin_trap();
        }
        const auto read = opened.drive->file_bytes(entry, most_bytes);
        if (read.ok() && (read.value.bytes.size() > std::min<std::size_t>(most_bytes, entry.entry.size) ||
                          (read.value.whole && read.value.bytes.size() != entry.entry.size))) {
            __builtin_trap();
        }
    }
    return 0;
}
