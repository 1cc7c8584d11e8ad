// Where a label run hands each disk it is done with. The programs give a
// run a recorder only when they are given a catalogue; the store recorder
// completes each record (its key, the time, the source file's size and
// SHA-256) and keeps it in a catalogue store; the memory recorder keeps the
// records as they came, for whole runs in tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "box/box_store.hpp"
#include "box/disk_record.hpp"
#include "box/store_error.hpp"

namespace box {

class DiskRecorder {
public:
    virtual ~DiskRecorder() = default;
    // The error, if the record could not be kept.
    [[nodiscard]] virtual std::optional<StoreError> record(DiskRecord disk) = 0;
};

class StoreRecorder final : public DiskRecorder {
public:
    // `box`: the box each disk goes in, at the next free slot (none: in no box).
    StoreRecorder(BoxStore& store, std::string station, std::string box = {})
        : store_(store), station_(std::move(station)), box_(std::move(box))
    {
    }
    [[nodiscard]] std::optional<StoreError> record(DiskRecord disk) override;

private:
    BoxStore& store_;
    std::string station_;
    std::string box_;
};

class MemoryRecorder final : public DiskRecorder {
public:
    [[nodiscard]] std::optional<StoreError> record(DiskRecord disk) override
    {
        if (failure) {
            return failure;
        }
        records.push_back(std::move(disk));
        return std::nullopt;
    }

    std::vector<DiskRecord> records;
    std::optional<StoreError> failure;  // when set, every record fails with it
};

// Fills in what the station adds to a record: a fresh key, the time now
// (UTC), the station's name, the source's path made absolute as the station
// names it (host/system/absolute_name.hpp: `../desk1/../box/disk02.img` from
// /home/ann/desk gives /home/ann/box/disk02.img) and, for an image file,
// its size and SHA-256.
void complete_record(DiskRecord& disk, const std::string& station);

// The time now, UTC, as a record holds it: 2024-05-01T12:34:56Z.
[[nodiscard]] std::string utc_now_text();

// The name a station's records carry: `given` (--station), else the host's name.
[[nodiscard]] std::string station_name(const std::optional<std::string>& given);

}  // namespace box
