/*
 * Writes a disk's place as BOX/SLOT, keeps box names from being mistaken for that form, and folds
 * tags to one case, all on text alone.
 */
#include "box/disk_place.hpp"

namespace box {

std::string place_text(std::string_view box, const std::optional<int>& slot)
{
    if (box.empty()) {
        return {};
    }
    return std::string(box) + (slot ? "/" + std::to_string(*slot) : std::string());
}

std::optional<std::string> box_name_problem(std::string_view name)
{
    if (name.empty()) {
        return "a box wants a name";
    }
    const auto slash = name.rfind('/');
    // Only what follows the last slash counts: A/7 is refused, while A/7B, 7/A and A/ pass.
    if (slash != std::string_view::npos && slash + 1 < name.size() &&
        name.find_first_not_of("0123456789", slash + 1) == std::string_view::npos) {
        return "a box's name may not end in /NUMBER, which names a slot (BOX/SLOT)";
    }
    return std::nullopt;
}

std::string tag_form(std::string_view tag)
{
    std::string form(tag);
    for (char& c : form) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return form;
}

}  // namespace box
