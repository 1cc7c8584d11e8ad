// What a drive's directory search reports, read back from the find records,
// for the drive tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "machine/drive.hpp"

namespace drive_test {

struct Found {
    std::string name;  // the bytes at offset 30 up to the zero byte
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    friend bool operator==(const Found&, const Found&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Found& found)
    {
        return out << '"' << found.name << "\" attr " << int{found.attributes} << " time " << found.time << " date "
                   << found.date << " size " << found.size;
    }
};

inline Found decode(const machine::FindRecord& record)
{
    Found found;
    found.attributes = record[21];
    found.time = static_cast<std::uint16_t>(record[22] | record[23] << 8);
    found.date = static_cast<std::uint16_t>(record[24] | record[25] << 8);
    found.size = static_cast<std::uint32_t>(record[26]) | static_cast<std::uint32_t>(record[27]) << 8 |
                 static_cast<std::uint32_t>(record[28]) << 16 | static_cast<std::uint32_t>(record[29]) << 24;
    for (std::size_t i = 30; i < record.size() && record[i] != 0; ++i) {
        found.name += static_cast<char>(record[i]);
    }
    return found;
}

struct Listing {
    std::vector<Found> entries;
    machine::DiskResult<int> end;  // the result that ended the search
};

// Runs a whole search; stops after `limit` entries so a faulty drive cannot
// keep a test going forever.
inline Listing list(machine::Drive& drive, std::string_view pattern = "*.*", std::uint8_t mask = 0x3F,
                    std::size_t limit = 100'000)
{
    Listing listing;
    machine::FindRecord record{};
    auto result = drive.find_first(pattern, mask, record);
    while (result.ok() && result.value == 0 && listing.entries.size() < limit) {
        listing.entries.push_back(decode(record));
        result = drive.find_next(record);
    }
    listing.end = result;
    return listing;
}

inline std::vector<std::string> names_of(const Listing& listing)
{
    std::vector<std::string> names;
    for (const Found& found : listing.entries) {
        names.push_back(found.name);
    }
    return names;
}

}  // namespace drive_test
