// One disk of the box catalogue: what a label run, or tagbox add, knew of
// the disk when it was done with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace box {

// How the disk's run ended. `added`: recorded by tagbox add, without a label.
enum class Outcome { labelled, skipped, error, added };

[[nodiscard]] std::string_view outcome_name(Outcome outcome);
[[nodiscard]] std::optional<Outcome> outcome_named(std::string_view name);

// A root-directory entry as the directory reader gave it: the name and
// extension without their blanks (the UTF-8 of the glyphs of their code
// page 437 bytes, cp437_text.hpp), the DOS date and time words, the
// attribute byte.
struct DiskEntry {
    std::string name;
    std::string ext;
    std::uint32_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint8_t attributes = 0;
    friend bool operator==(const DiskEntry&, const DiskEntry&) = default;
};

struct DiskRecord {
    // Made at the station, once for each record: a server store recognises
    // a record sent twice by it.
    std::string record_key;
    std::string program;  // tagscr21, tagscrsl or tagbox
    // The fields marked "host bytes" hold the host's bytes as they were, UTF-8
    // or not; the stores keep them in the form of stored_text.hpp.
    std::string station;      // the host name of the station that made it, or the name given it (host bytes)
    std::string recorded_at;  // UTC, ISO 8601: 2024-05-01T12:34:56Z
    std::string disk_name;    // as typed: the UTF-8 of its code page 437 glyphs
    Outcome outcome = Outcome::labelled;
    int error_number = 0;                      // for Outcome::error
    std::string error_detail;                  // host bytes
    std::string source_kind;                   // image, device, folder; empty when unknown
    std::string source_path;                   // host bytes
    std::optional<std::uint64_t> source_size;  // a file's
    std::string source_sha256;                 // a file's, 64 hex digits
    std::optional<std::string> volume_label;   // from the boot sector, 11 bytes
    std::optional<std::uint32_t> volume_serial;
    std::int64_t bytes_free = 0;
    int entry_count = 0;
    std::vector<DiskEntry> entries;         // in the order the label program lists them
    std::vector<std::uint8_t> label_bytes;  // the printer bytes of the label(s), once
    std::string printer_kind;               // epson or ibm, for a label
    friend bool operator==(const DiskRecord&, const DiskRecord&) = default;
};

// A kept disk: its record and the number the store gave it.
struct StoredDisk {
    std::int64_t number = 0;
    DiskRecord record;
};

}  // namespace box
