#include "host/drives/drive_wiring.hpp"
#include "host/drives/image_endings.hpp"

#include <glob.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "host/drives/natural_order.hpp"
#include "host/drives/image_list.hpp"
#include "host/drives/natural_order.hpp"

namespace machine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view changer_prefix = "changer:";
constexpr std::string_view folder_prefix = "folder:";

bool is_hidden(const fs::path& path)
{
    return path.filename().string().starts_with('.');
}

void sort_naturally(std::vector<fs::path>& paths)
{
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return natural_less(a.string(), b.string()); });
}

// The regular files of the folder, hidden ones left out, in natural order;
// nothing when the folder cannot be read.
std::optional<std::vector<fs::path>> files_in(const fs::path& folder)
{
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (!is_hidden(entry->path()) && entry->is_regular_file(ignored)) {
            files.push_back(entry->path());
        }
    }
    if (error) {
        return std::nullopt;
    }
    sort_naturally(files);
    return files;
}

std::string folder_name(std::string_view word)
{
    std::string name(word);
    if (!name.ends_with('/')) {
        name += '/';
    }
    return name;
}

DriveWiring box_of(std::string name, std::vector<fs::path> images)
{
    return {std::nullopt, ImageBox{std::move(name), std::move(images)}};
}

std::variant<DriveWiring, WiringError> forced_changer(std::string_view folder)
{
    const auto files = files_in(fs::path(folder));
    if (!files) {
        return WiringError{std::string(folder) + ": not a folder that can be read"};
    }
    if (files->empty()) {
        return WiringError{std::string(folder) + ": no disk images in it"};
    }
    return box_of(folder_name(folder), *files);
}

std::variant<DriveWiring, WiringError> listed_images(std::string_view list_name)
{
    const fs::path list(list_name);
    const ListText read = read_image_list(list);
    if (!read.text) {
        return WiringError{"cannot read the list " + std::string(list_name) + ": " + read.problem};
    }
    auto images = images_of_list(*read.text, list.parent_path());
    if (images.empty()) {
        return WiringError{"the list " + std::string(list_name) + " names no disk image"};
    }
    return box_of("@" + std::string(list_name), std::move(images));
}

std::variant<DriveWiring, WiringError> matching_images(const std::string& pattern)
{
    glob_t found{};
    const int result = ::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found);
    std::vector<fs::path> images;
    for (std::size_t i = 0; result == 0 && i < found.gl_pathc; ++i) {
        std::error_code ignored;
        if (fs::is_regular_file(found.gl_pathv[i], ignored)) {
            images.emplace_back(found.gl_pathv[i]);
        }
    }
    ::globfree(&found);
    if (images.empty()) {
        return WiringError{"no disk image matches " + pattern};
    }
    sort_naturally(images);
    return box_of(pattern, std::move(images));
}

// A folder that holds disk images and nothing else.
std::optional<std::vector<fs::path>> folder_of_images(const fs::path& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return std::nullopt;
    }
    auto files = files_in(folder);
    if (!files || files->empty() ||
        !std::all_of(files->begin(), files->end(), [](const fs::path& f) { return is_image_name(f.filename().string()); })) {
        return std::nullopt;
    }
    return files;
}

std::variant<DriveWiring, WiringError> wire_one(const std::string& word)
{
    if (word.starts_with(changer_prefix)) {
        return forced_changer(std::string_view(word).substr(changer_prefix.size()));
    }
    if (word.starts_with(folder_prefix)) {
        return DriveWiring{fs::path(word.substr(folder_prefix.size())), std::nullopt};
    }
    if (word.starts_with('@') && word.size() > 1) {
        return listed_images(std::string_view(word).substr(1));
    }
    std::error_code error;
    if (word.find_first_of("*?[") != std::string::npos && !fs::exists(word, error)) {
        return matching_images(word);
    }
    if (auto images = folder_of_images(word)) {
        return box_of(folder_name(word), std::move(*images));
    }
    return DriveWiring{fs::path(word), std::nullopt};
}

// "3 images": several paths given one by one.
std::string several_paths_name(std::size_t count)
{
    return std::to_string(count) + " images";
}

}  // namespace

bool is_image_name(std::string_view name)
{
    return image_ending_of(name) != nullptr;
}

std::variant<DriveWiring, WiringError> wire_drive(std::span<const std::string> words)
{
    if (words.empty()) {
        return DriveWiring{};
    }
    if (words.size() == 1) {
        return wire_one(words.front());
    }
    return box_of(several_paths_name(words.size()), std::vector<fs::path>(words.begin(), words.end()));
}

}  // namespace machine
