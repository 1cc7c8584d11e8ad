/*
 * Finds the output format from a path's extension, and names the files of the pages after the
 * first.
 */
#include "viewer/drawing/output_format.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace viewer {

std::optional<OutputFormat> output_format_of(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // a plain char can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".pdf") {
        return OutputFormat::pdf;
    }
    if (extension == ".png") {
        return OutputFormat::png;
    }
    if (extension == ".svg") {
        return OutputFormat::svg;
    }
    return std::nullopt;
}

std::filesystem::path page_file(const std::filesystem::path& output, std::size_t page_index)
{
    if (page_index == 0) {
        return output;
    }
    // Index 2 of out/label.png becomes out/label-3.png: the number goes between stem and
    // extension, counted from 1.
    auto name = output.stem();
    name += "-" + std::to_string(page_index + 1);
    name += output.extension();
    return output.parent_path() / name;
}

}  // namespace viewer
