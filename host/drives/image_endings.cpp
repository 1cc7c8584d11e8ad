#include "host/drives/image_endings.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace host {
namespace {

constexpr std::array image_endings{
    ImageEnding{".img", nullptr},  // plain sector images
    ImageEnding{".ima", nullptr}, ImageEnding{".vfd", nullptr},
    ImageEnding{".flp", nullptr}, ImageEnding{".imd", nullptr},  // ImageDisk
    ImageEnding{".td0", nullptr},                                // TeleDisk
    ImageEnding{".cqm", nullptr},                                // CopyQM
    ImageEnding{".dsk", nullptr},                                // CPCEMU and extended DSK
    ImageEnding{".cfi", "cfi"},                                  // CFI: no mark in the file
    ImageEnding{".jv3", "jv3"},                                  // JV3: no mark in the file
    ImageEnding{".hfe", nullptr},                                // flux images, read by
    ImageEnding{".scp", nullptr},                                // their content in this
    ImageEnding{".raw", nullptr},                                // process (KryoFlux streams)
};

std::string lower_case(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which bytes outside ASCII can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

}  // namespace

const ImageEnding* image_ending_of(std::string_view name)
{
    std::string lower = lower_case(name);
    // "DISK.CFI.GZ" becomes "disk.cfi" and matches ".cfi"; a bare "disk.gz" becomes "disk" and
    // matches nothing.
    if (lower.ends_with(".gz")) {
        lower.resize(lower.size() - 3);
    }
    const auto found = std::find_if(image_endings.begin(), image_endings.end(), [&](const ImageEnding& image) {
        // The name must be longer than the ending, so a file called just ".img" is no match.
        return lower.size() > image.ending.size() && lower.ends_with(image.ending);
    });
    // Points into the static table, so the result stays valid and the caller frees nothing.
    return found == image_endings.end() ? nullptr : &*found;
}

}  // namespace host
