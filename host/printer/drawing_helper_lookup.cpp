/*
 * Looks for an executable helper in two folders worked out from the running program's path, and
 * words the message for when neither has it.
 */
#include "host/printer/drawing_helper_lookup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "host/printer/drawing_helper.hpp"

namespace host {
namespace {

bool executable(const std::filesystem::path& path)
{
    struct stat status {};
    // stat follows links, so a link to a regular file counts; a folder does not, though it may
    // carry execute permission.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

const std::string_view drawing_helper_folder = TAGSCR_DRAWING_HELPER_FOLDER;

std::optional<std::filesystem::path> find_drawing_helper_from(const std::filesystem::path& program_folder)
{
    // From /usr/bin, a helper folder of ../libexec/x gives /usr/libexec/x; the path is tidied as
    // text, without looking at the disk.
    const std::array places{(program_folder / drawing_helper_folder).lexically_normal(), program_folder};
    for (const auto& place : places) {
        auto helper = place / drawing_helper_name;
        if (executable(helper)) {
            return helper;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_drawing_helper()
{
    std::error_code failed;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return std::nullopt;
    }
    return find_drawing_helper_from(program.parent_path());
}

std::string missing_drawing_helper()
{
    return "no " + std::string(drawing_helper_name) + " in " + std::string(drawing_helper_folder) +
           " or beside the program";
}

}  // namespace host
