// What the words of --drive-a or --drive-b wire to a drive: one image,
// device or folder, looked at afresh for every label as before, or a box of
// images that a disk changer puts in one after another.
//
//   PATH             one image, device or folder; but a folder of images
//                    (every regular file in it named as a disk image, and at
//                    least one) is a box
//   changer:FOLDER   a box of every regular file in the folder
//   folder:FOLDER    the folder as a drive of its own, whatever it holds
//   PATTERN          a box of the files the pattern matches ('box3/*.imd')
//   @LIST            a box of the images named in a text file (a regular
//                    file of at most 1 MiB), one path a line (relative to
//                    the list's folder), in the list's order
//   PATH PATH ...    a box of these images, in this order
//
// The stream files of a KryoFlux disk (NAMEtt.s.raw, one a track side) are
// one image in a folder's box, named by its first file; a folder that holds
// the streams of one disk alone is that disk.
//
// A folder's images and a pattern's matches come in natural order: numbers in
// names compared as numbers. Names beginning with a dot are passed over.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

struct ImageBox {
    std::string name;  // for the closing line: "box3/", "box3/*.imd", "@list.txt", "3 images"
    std::vector<std::filesystem::path> images;
    friend bool operator==(const ImageBox&, const ImageBox&) = default;
};

struct DriveWiring {
    std::optional<std::filesystem::path> path;  // one image, device or folder
    std::optional<ImageBox> box;                // or a box of images
    friend bool operator==(const DriveWiring&, const DriveWiring&) = default;
};

struct WiringError {
    std::string message;  // one line
};

// A box is named for the closing line as the operator gave it: the folder
// ("box3/"), the pattern, the list ("@box3.txt"), or for several paths their
// number ("3 images").
[[nodiscard]] std::variant<DriveWiring, WiringError> wire_drive(std::span<const std::string> words);

// Whether a file name ends as a disk image's does: .img, .ima, .vfd, .flp,
// .imd, .td0, .cqm, .cfi, .dsk, .jv3, .hfe, .scp or .raw, each also with
// .gz, in any case.
[[nodiscard]] bool is_image_name(std::string_view name);

}  // namespace host
