// The name endings of disk images, in one table: a folder whose files all end
// so is a box of images, and the formats whose content carries no mark of
// their own are told to LibDsk by their ending. Each may be followed by .gz.
#pragma once

#include <string_view>

namespace host {

struct ImageEnding {
    std::string_view ending;    // lower case, with its dot
    const char* libdsk_driver;  // the driver the ending names; null: LibDsk tells it from the content
};

// The ending of NAME (any case, ".gz" after it allowed), or null.
[[nodiscard]] const ImageEnding* image_ending_of(std::string_view name);

}  // namespace host
