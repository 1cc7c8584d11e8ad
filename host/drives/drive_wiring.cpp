#include "host/drives/drive_wiring.hpp"
#include "host/drives/image_endings.hpp"

#include <glob.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "host/drives/flux_image.hpp"
#include "host/drives/image_list.hpp"
#include "host/drives/natural_order.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view changer_prefix = "changer:";
constexpr std::string_view folder_prefix = "folder:";
constexpr std::string_view list_prefix = "@";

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
    // A failed open or step turns the iterator into the end iterator, so only `error`, looked at
    // again after the loop, tells a broken listing from a finished one. increment(error) is used
    // because ++ would throw.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // An entry whose type cannot be found out is skipped like a folder; were its error put
        // into `error`, the loop would stop and the whole listing be lost.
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

// A KryoFlux disk is a set of stream files, one a track side: in a box, the
// set is one image, named by its first file (track 00, side 0). How many
// sets the files held is left in `sets`.
std::vector<fs::path> one_file_a_stream_set(std::vector<fs::path> files, std::size_t* sets = nullptr)
{
    std::size_t set_count = 0;
    std::erase_if(files, [&](const fs::path& file) {
        const auto stream = stream_file_name(file.filename().string());
        if (!stream) {
            return false;
        }
        const bool first = stream->track == 0 && stream->head == 0;
        set_count += first ? 1 : 0;
        return !first;
    });
    if (sets != nullptr) {
        *sets = set_count;
    }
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
    return box_of(folder_name(folder), one_file_a_stream_set(*files));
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
    // The matches are sorted naturally below, so glob's own sorting would be wasted.
    const int result = ::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found);
    std::vector<fs::path> images;
    // A failed glob, including one without matches, skips the loop and ends in the same message as
    // matches that are all folders.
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
    if (!files || files->empty() || !std::all_of(files->begin(), files->end(), [](const fs::path& f) {
            return is_image_name(f.filename().string());
        })) {
        return std::nullopt;
    }
    // The streams of one KryoFlux disk and nothing else: that disk.
    std::size_t sets = 0;
    auto images = one_file_a_stream_set(std::move(*files), &sets);
    if (images.size() == 1 && sets == 1) {
        return std::nullopt;
    }
    return images;
}

// "3 images": several paths given one by one.
std::string several_paths_name(std::size_t count)
{
    return std::to_string(count) + " images";
}

using Words = std::span<const std::string>;
using Wired = std::variant<DriveWiring, WiringError>;

bool one_word_starting(Words words, std::string_view prefix)
{
    return words.size() == 1 && words.front().starts_with(prefix);
}

// Call only after one_word_starting has accepted the same prefix. The view points into the
// caller's word and lasts no longer than it.
std::string_view after(Words words, std::string_view prefix)
{
    return std::string_view(words.front()).substr(prefix.size());
}

// An existing file called "disk[1].img" is not a pattern, although it holds a bracket. If its
// existence cannot be determined, the word counts as a pattern.
bool names_pattern(Words words)
{
    std::error_code error;
    return words.size() == 1 && words.front().find_first_of("*?[") != std::string::npos &&
           !fs::exists(words.front(), error);
}

// The forms of the words that wire a drive, in the order they are told
// apart: the first that takes the words wires the drive. A pattern that
// names a file as it is written is that file; a folder that holds anything
// but images is a drive of its own.
struct WiringForm {
    std::string_view form;                      // as the operator writes it
    // An error is an answer too: it means the words are of this form but cannot be wired, and no
    // later form is asked.
    std::optional<Wired> (*wire)(Words words);  // nothing: the words are not of this form
};

constexpr std::array wiring_forms{
    WiringForm{"PATH PATH ...",
               [](Words words) -> std::optional<Wired> {
                   // Takes all cases of two or more words, so the forms below can count on a
                   // single one; FOLDER and PATH read words.front() without checking the number.
                   // The paths are not looked at here, so a missing one is no error yet.
                   if (words.size() < 2) {
                       return std::nullopt;
                   }
                   return box_of(several_paths_name(words.size()), std::vector<fs::path>(words.begin(), words.end()));
               }},
    WiringForm{"changer:FOLDER",
               [](Words words) -> std::optional<Wired> {
                   // The prefix wins over a file of that name; a folder really called "changer:x"
                   // can still be given as "./changer:x".
                   if (!one_word_starting(words, changer_prefix)) {
                       return std::nullopt;
                   }
                   return forced_changer(after(words, changer_prefix));
               }},
    WiringForm{"folder:FOLDER",
               [](Words words) -> std::optional<Wired> {
                   if (!one_word_starting(words, folder_prefix)) {
                       return std::nullopt;
                   }
                   // Skips the look at the contents that the FOLDER form makes, so a folder of
                   // nothing but images stays a drive of its own.
                   return DriveWiring{fs::path(after(words, folder_prefix)), std::nullopt};
               }},
    WiringForm{"@LIST",
               [](Words words) -> std::optional<Wired> {
                   // A bare "@" names no list and falls through to the last form, as a path called
                   // "@".
                   if (!one_word_starting(words, list_prefix) || words.front().size() == list_prefix.size()) {
                       return std::nullopt;
                   }
                   return listed_images(after(words, list_prefix));
               }},
    WiringForm{"PATTERN",
               [](Words words) -> std::optional<Wired> {
                   if (!names_pattern(words)) {
                       return std::nullopt;
                   }
                   return matching_images(words.front());
               }},
    WiringForm{"FOLDER",
               [](Words words) -> std::optional<Wired> {
                   // Must stand before PATH, which would accept the same word and make the folder
                   // a drive instead of a box.
                   auto images = folder_of_images(words.front());
                   if (!images) {
                       return std::nullopt;
                   }
                   return box_of(folder_name(words.front()), std::move(*images));
               }},
    WiringForm{"PATH",
               [](Words words) -> std::optional<Wired> {
                   return DriveWiring{fs::path(words.front()), std::nullopt};
               }},
};

}  // namespace

bool is_image_name(std::string_view name)
{
    return image_ending_of(name) != nullptr;
}

std::variant<DriveWiring, WiringError> wire_drive(std::span<const std::string> words)
{
    // No words give a wiring with neither path nor box. This must come before the loop, as the
    // last forms read the first word unchecked.
    if (words.empty()) {
        return DriveWiring{};
    }
    for (const auto& form : wiring_forms) {
        if (auto wired = form.wire(words)) {
            return std::move(*wired);
        }
    }
    return DriveWiring{};  // not reached: a path is the last form, and takes any word
}

}  // namespace host
