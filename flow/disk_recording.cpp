/*
 * Turns what a run found out about one disk into a box::DiskRecord and hands it to the run's
 * recorder. begin_disk_findings must come first for each disk, since the findings in the run are
 * shared state that later reads fill in piece by piece. read_tree_for_record adds the file tree,
 * its digests and the description; then one of the three record functions builds the record
 * through record_of. Labelled and skipped disks raise an error when the recorder fails, a
 * broken-off disk does not.
 */
#include "flow/disk_recording.hpp"

#include <array>
#include <memory>
#include <utility>

#include "box/cp437_text.hpp"
#include "box/disk_description.hpp"
#include "box/disk_recorder.hpp"
#include "box/disk_tree.hpp"
#include "box/entry_of_find_record.hpp"

namespace flow {
namespace {

struct SourceKindName {
    machine::SourceKind kind;
    std::string_view name;
};

constexpr std::array source_kind_names{
    SourceKindName{machine::SourceKind::image, "image"},
    SourceKindName{machine::SourceKind::device, "device"},
    SourceKindName{machine::SourceKind::folder, "folder"},
};

std::string_view name_of(machine::SourceKind kind)
{
    for (const auto& entry : source_kind_names) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return {};
}

std::string without_trailing_blanks(std::string text)
{
    // For a text that is empty or all blanks the search returns npos, and npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

box::DiskRecord record_of(const record::RunState& run, box::Outcome outcome)
{
    const record::DiskFindings& found = run.findings;
    box::DiskRecord disk;
    disk.program = std::string(run.profile.program_name);
    disk.disk_name = found.named ? box::text_from_cp437(run.disk_name) : std::string();
    disk.outcome = outcome;
    if (found.source) {
        disk.source_kind = std::string(name_of(found.source->kind));
        disk.source_path = found.source->path.string();
    }
    if (found.volume) {
        disk.volume_label = box::text_from_cp437(without_trailing_blanks(found.volume->label));
        disk.volume_serial = found.volume->serial;
    }
    // A free space that was never read is recorded as 0, the same as a full disk.
    disk.bytes_free = static_cast<std::int64_t>(found.bytes_free.value_or(0));
    for (const auto& entry : found.entries) {
        disk.entries.push_back(box::entry_of_find_record(entry));
    }
    disk.entry_count = static_cast<int>(disk.entries.size());
    if (found.tree) {
        disk.tree_scope = box::TreeScope::whole;
        disk.tree = box::tree_files(*found.tree, found.tree_digests);
        if (found.tree_members) {
            disk.members = *found.tree_members;
        }
        disk.tree_notes = box::tree_notes(*found.tree, found.tree_notes);
        disk.description = found.description;
    } else if (run.recorder != nullptr && run.tree_reader) {
        disk.tree_scope = box::TreeScope::root;
        for (const auto& entry : disk.entries) {
            disk.tree.push_back({entry.ext.empty() ? entry.name : entry.name + "." + entry.ext, entry.size, entry.date,
                                 entry.time, entry.attributes, ""});
        }
        for (const auto& note : found.tree_notes) {
            disk.tree_notes += note + "\n";
        }
    }
    return disk;
}

// Does nothing without a recorder. A host error is translated as one of writing, so ENOENT becomes
// "path not found" and ENOSPC "disk full".
void keep(record::RunState& run, box::DiskRecord disk)
{
    if (run.recorder == nullptr) {
        return;
    }
    if (const auto failure = run.recorder->record(std::move(disk))) {
        console::raise_run_error(console::error_for_host(failure->host_error, console::FileAccess::writing),
                                 box_operation, failure->message);
    }
}

}  // namespace

void read_tree_for_record(const record::RunState& run, machine::Drive& drive, record::DiskFindings& findings,
                          const box::MemberLister& lister, const box::MemberReader& reader)
{
    // Cleared before any return below, so a repeated read of the directory can't leave an earlier
    // tree behind.
    findings.tree.reset();
    findings.tree_digests.clear();
    findings.tree_members.reset();
    findings.tree_notes.clear();
    findings.description.clear();
    // A real device is walked only when the run asks for whole_device; images and folders need
    // only a drive that can walk its tree.
    const bool device = findings.source && findings.source->kind == machine::SourceKind::device;
    if (!drive.walks_tree() || (device && !run.whole_device)) {
        return;
    }
    auto tree = drive.whole_tree();
    if (!tree.ok()) {
        findings.tree_notes.push_back("the tree cannot be read" + (tree.detail.empty() ? "" : ": " + tree.detail));
        return;
    }
    auto members = std::make_shared<std::vector<box::ArchiveMember>>();
    findings.tree_digests = box::file_digests(drive, tree.value, findings.tree_notes, lister, *members);
    findings.description = box::read_description(drive, tree.value, *members, reader, findings.tree_notes);
    findings.tree_members = std::move(members);
    // Moved last because both calls above read tree.value; if one throws, the tree stays unset and
    // record_of falls back on the root entries.
    findings.tree = std::move(tree.value);
}

void begin_disk_findings(record::RunState& run)
{
    run.findings = {};
    // Drops bytes printed earlier, so the next take holds only what was sent for this disk.
    static_cast<void>(run.con.take_printed_bytes());
}

void record_labelled_disk(record::RunState& run, std::string_view printer_kind, std::vector<std::uint8_t> label)
{
    auto disk = record_of(run, box::Outcome::labelled);
    disk.printer_kind = std::string(printer_kind);
    disk.label_bytes = std::move(label);
    keep(run, std::move(disk));
}

void record_skipped_disk(record::RunState& run)
{
    keep(run, record_of(run, box::Outcome::skipped));
}

void record_broken_off_disk(record::RunState& run, const console::RunError& error)
{
    // An empty drive leaves no record: open_drive clears disk_there for a drive that is not ready.
    if (run.recorder == nullptr || !run.findings.disk_there) {
        return;
    }
    auto disk = record_of(run, box::Outcome::error);
    disk.error_number = error.number();
    disk.error_detail = error.detail();
    // The result is dropped so that a failing recorder raises no second error over the one being
    // recorded.
    static_cast<void>(run.recorder->record(std::move(disk)));
}

}  // namespace flow
