/*
 * Completes a disk's record and hands it to a catalogue store. StoreRecorder::record works on its
 * own copy: complete_record fills the gaps first, then an empty box name is filled, and only then
 * does the store see the record. Values already present are kept, except the source path, which is
 * rewritten as absolute each time.
 */
#include "box/disk_recorder.hpp"

#include <unistd.h>

#include <chrono>
#include <ctime>

#include "box/file_fingerprint.hpp"
#include "box/record_key.hpp"
#include "host/system/absolute_name.hpp"

namespace box {

std::string utc_now_text()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string station_name(const std::optional<std::string>& given)
{
    if (given) {
        return *given;
    }
    // One byte of the zeroed buffer is held back, so a name cut to fit still ends in a zero.
    char host[256] = {};
    return ::gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
}

void complete_record(DiskRecord& disk, const std::string& station)
{
    if (disk.station.empty()) {
        disk.station = station;
    }
    if (disk.record_key.empty()) {
        disk.record_key = new_record_key();
    }
    if (disk.recorded_at.empty()) {
        disk.recorded_at = utc_now_text();
    }
    // The source from any folder: absolute, as this station named it.
    disk.source_path = host::absolute_name(disk.source_path).string();
    // An image that cannot be fingerprinted leaves both fields as they were and does not stop the
    // record.
    if (disk.source_kind == "image" && !disk.source_size) {
        if (const auto print = fingerprint_file(disk.source_path)) {
            disk.source_size = print->size;
            disk.source_sha256 = print->sha256;
        }
    }
}

std::optional<StoreError> StoreRecorder::record(DiskRecord disk)
{
    complete_record(disk, station_);
    if (disk.box.empty()) {
        disk.box = box_;
    }
    auto kept = store_.add(disk);
    if (auto* error = std::get_if<StoreError>(&kept)) {
        return *error;
    }
    return std::nullopt;
}

}  // namespace box
