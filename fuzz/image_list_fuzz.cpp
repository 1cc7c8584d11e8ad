// Feeds arbitrary bytes to the reader of `--drive-a @LIST` as the list's
// file (a memory file reached by its name in /proc), then to the reading of
// its lines. An input that starts with byte 1 is repeated past the 1 MiB a
// list may hold. Any crash or sanitizer report is a fault, and so is a list
// past the limit that is taken, one within it that is refused or read other
// than it is, more images than lines, or an empty image name.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/drives/image_list.hpp"
#include "host/system/unique_fd.hpp"

namespace {

constexpr std::uint8_t repeat_mark = 1;

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

std::string list_file(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 1 && data[0] == repeat_mark) {
        const std::string unit = bytes.substr(1);
        while (bytes.size() <= host::longest_image_list) {
            bytes += unit;
        }
    }
    return bytes;
}

bool write_whole(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = list_file(data, size);
    const host::UniqueFd file(::memfd_create("list", MFD_CLOEXEC));
    if (!file.valid() || !write_whole(file.get(), bytes)) {
        return 0;
    }
    const auto read = host::read_image_list("/proc/self/fd/" + std::to_string(file.get()));
    if (bytes.size() > host::longest_image_list) {
        check(!read.text && read.problem == "larger than 1 MiB");
        return 0;
    }
    check(read.text && *read.text == bytes);
    const auto images = host::images_of_list(*read.text, "box");
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    check(images.size() <= lines);
    for (const auto& image : images) {
        check(!image.empty() && image != "box/");
    }
    return 0;
}
