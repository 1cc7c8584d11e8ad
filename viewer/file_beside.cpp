/*
 * Collects a file's bytes under a hidden temporary name and moves it to its real one on commit.
 * The first error is kept in error_, which stops later writes and makes commit report it. Nothing
 * may be written after commit, which gives up the file handle.
 */
#include "viewer/file_beside.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "machine/emergency_exit.hpp"

namespace viewer {
namespace {

// For "out/a.pdf" and process 123 this is "out/.a.pdf.tmp123". Being in the same folder, it can be
// renamed without copying.
std::filesystem::path temporary_beside(const std::filesystem::path& destination)
{
    auto name = destination.filename();
    name += ".tmp" + std::to_string(::getpid());
    return destination.parent_path() / ("." + name.string());
}

}  // namespace

FileBeside::FileBeside(std::filesystem::path destination)
    : destination_(std::move(destination)), temporary_(temporary_beside(destination_))
{
    // Keeps a signal from ending the program between creating the file and registering it for
    // removal.
    const machine::SignalsHeld held;
    file_.reset(std::fopen(temporary_.c_str(), "wb"));
    if (!file_) {
        error_ = errno;
        return;
    }
    cleanup_slot_ = machine::remember_temporary_file(temporary_.c_str());
}

FileBeside::~FileBeside()
{
    if (!committed_) {
        file_.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
    machine::forget_temporary_file(cleanup_slot_);
}

bool FileBeside::write(const void* bytes, std::size_t count)
{
    if (error_ == 0 && std::fwrite(bytes, 1, count, file_.get()) != count) {
        error_ = errno != 0 ? errno : EIO;
    }
    return error_ == 0;
}

std::optional<std::string> FileBeside::commit()
{
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (error_ == 0 && (std::fflush(file_.get()) != 0 || ::fsync(::fileno(file_.get())) != 0)) {
        error_ = errno;
    }
    // Released first, so that file_ does not close it a second time.
    if (error_ == 0 && std::fclose(file_.release()) != 0) {
        error_ = errno;
    }
    if (error_ != 0) {
        return problem(error_);
    }
    std::error_code renamed;
    std::filesystem::rename(temporary_, destination_, renamed);
    if (renamed) {
        return problem(renamed.value());
    }
    committed_ = true;
    return std::nullopt;
}

std::string FileBeside::problem(int error) const
{
    return "cannot write '" + destination_.string() + "': " + std::strerror(error);
}

}  // namespace viewer
