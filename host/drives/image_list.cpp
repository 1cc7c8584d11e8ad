#include "host/drives/image_list.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "host/system/unique_fd.hpp"

namespace machine {
namespace {

// Why a file of this kind and size is no list; nothing when it may be one.
std::optional<std::string> refusal_of(const struct stat& info)
{
    if (S_ISDIR(info.st_mode)) {
        return std::strerror(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    if (static_cast<std::uintmax_t>(info.st_size) > longest_image_list) {
        return "larger than 1 MiB";
    }
    return std::nullopt;
}

ListText refused(std::string problem)
{
    return {std::nullopt, std::move(problem)};
}

// At most one byte more than a list may hold, so that a file that grows
// while it is read is still refused.
ListText read_bounded(int fd)
{
    std::string text(longest_image_list + 1, '\0');
    std::size_t count = 0;
    while (count < text.size()) {
        const ssize_t got = ::read(fd, text.data() + count, text.size() - count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return refused(std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    if (count > longest_image_list) {
        return refused("larger than 1 MiB");
    }
    text.resize(count);
    return {std::move(text), {}};
}

}  // namespace

ListText read_image_list(const std::filesystem::path& list)
{
    struct stat info {};
    if (::stat(list.c_str(), &info) != 0) {
        return refused(std::strerror(errno));
    }
    if (auto refusal = refusal_of(info)) {
        return refused(std::move(*refusal));
    }
    const UniqueFd fd(::open(list.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        return refused(std::strerror(errno));
    }
    // The name may have changed hands between the look and the open.
    if (::fstat(fd.get(), &info) != 0) {
        return refused(std::strerror(errno));
    }
    if (auto refusal = refusal_of(info)) {
        return refused(std::move(*refusal));
    }
    return read_bounded(fd.get());
}

std::vector<std::filesystem::path> images_of_list(std::string_view text, const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> images;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        const std::filesystem::path image(line);
        images.push_back(image.is_absolute() ? image : folder / image);
    }
    return images;
}

}  // namespace machine
