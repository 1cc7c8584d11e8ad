// Everything a run keeps, from start to end, in one record that every part
// of the program reads and writes by its field names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "record/catalog.hpp"
#include "record/profile.hpp"
#include "record/settings.hpp"

namespace box {
class DiskRecorder;
struct ArchiveMember;
}  // namespace box

namespace record {

inline constexpr std::size_t max_disk_name = 36;
inline constexpr int max_copies = 99;

// What the label run of the disk in the drive found of it, for the box
// catalogue: gathered while the disk is read, forgotten when the next run
// begins.
struct DiskFindings {
    std::optional<machine::DiskSource> source;
    // A disk was in the drive when it was opened: it opened, or it could
    // not be read for a fault other than the drive not being ready.
    bool disk_there = false;
    std::optional<machine::VolumeIdentity> volume;
    std::optional<double> bytes_free;
    std::vector<machine::FindRecord> entries;  // as the search gave them
    bool named = false;                        // the operator has answered the name prompt
    // For the catalogue, read with the root's entries by the run's tree
    // reader: the whole tree (none: the root alone, as `entries`), the
    // SHA-256 of each of its files, the members of its archives (none: not
    // listed), and what could not be read of them.
    std::optional<machine::DiskTree> tree;
    std::vector<std::string> tree_digests;
    std::shared_ptr<const std::vector<box::ArchiveMember>> tree_members;
    std::vector<std::string> tree_notes;
    std::string description;  // of the whole tree's disk (box/disk_description.hpp)
};

struct RunState {
    RunState(console::Console& console_services, const Profile& program_profile)
        : con(console_services), profile(program_profile)
    {
    }

    console::Console& con;
    const Profile& profile;

    std::string rule_line;
    std::string sort_order;  // N, n, X, x, D or d as typed; empty until chosen
    std::int16_t saved_foreground = 0;
    std::int16_t saved_background = 0;
    Settings settings;
    double bytes_free = 0;
    std::int16_t entry_count = 0;
    std::int16_t work_count = 0;
    std::string disk_name;
    std::string last_disk_name;
    record::Catalog catalog;
    std::string order_text;  // " by filename" or " by filename extension"

    // Set by the program's wiring: how many times each label is printed,
    // and where each disk is recorded (none: no catalogue).
    int copies = 1;
    box::DiskRecorder* recorder = nullptr;
    // Whether the whole tree of a real device is read for its record
    // (--whole-device); an image or folder always gives its whole tree.
    bool whole_device = false;
    // Set with a recorder: reads the disk's tree into the findings, from
    // the drive whose root was just listed.
    std::function<void(machine::Drive& drive, DiskFindings& findings)> tree_reader;
    DiskFindings findings;
};

}  // namespace record
