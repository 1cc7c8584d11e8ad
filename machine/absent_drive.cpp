/*
 * Supplies a drive whose directory ends before its first entry and whose free space is all zeros,
 * both without a fault.
 */
#include "machine/absent_drive.hpp"

namespace machine {
namespace {

class AbsentDrive final : public Drive {
public:
    [[nodiscard]] DiskResult<FreeSpace> free_space() override { return {FreeSpace{}}; }

protected:
    // The default result holds neither entry nor fault, which find_first reports as no_more_files.
    DiskResult<std::optional<ListedEntry>> next_entry(std::size_t /*position*/) override { return {}; }
};

}  // namespace

std::unique_ptr<Drive> absent_drive()
{
    return std::make_unique<AbsentDrive>();
}

}  // namespace machine
