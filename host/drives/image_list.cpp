/*
 * Reads a list file whole up to a size limit and, as a separate step that touches no file, splits
 * such text into image paths.
 */
#include "host/drives/image_list.hpp"

namespace host {

ListText read_image_list(const std::filesystem::path& list)
{
    return read_bounded_file(list, longest_image_list);
}

std::vector<std::filesystem::path> images_of_list(std::string_view text, const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> images;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline gives npos: it is still taken, and text becomes empty to
        // end the loop.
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

}  // namespace host
