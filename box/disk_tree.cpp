/*
 * Turns the tree a drive reads into a record's files, archive members, description and notes.
 * read_whole_tree leads: file_digests reads each file once, hashes it and passes the same bytes to
 * the member lister, then the description is read with those members at hand, and tree_files pairs
 * entries with digests by index. The notes vector is shared along the way and becomes text last.
 * When the tree cannot be had, the root entries already in the record take its place.
 */
#include "box/disk_tree.hpp"

#include <optional>
#include <span>
#include <utility>

#include "box/cp437_text.hpp"
#include "box/disk_description.hpp"
#include "box/sha256_digest.hpp"
#include "machine/dos_attributes.hpp"

namespace box {
namespace {

bool is_file(const machine::DirectoryEntry& entry)
{
    return (entry.attributes & (machine::attribute::directory | machine::attribute::volume_label)) == 0;
}

void add_members(const MemberLister& lister, std::span<const std::uint8_t> bytes, const std::string& path,
                 std::vector<ArchiveMember>& members, std::vector<std::string>& notes)
{
    auto listing = lister(bytes);
    // An empty kind means the lister saw no archive in these bytes, so an ordinary file adds
    // neither members nor notes.
    if (listing.kind.empty()) {
        return;
    }
    for (auto& member : listing.members) {
        // With path A.ZIP, a member directly in it gets A.ZIP, and one inside its inner archive
        // B.ZIP gets A.ZIP/B.ZIP.
        member.archive_path = member.archive_path.empty() ? path : path + "/" + member.archive_path;
        members.push_back(std::move(member));
    }
    if (listing.truncated) {
        notes.push_back(path + ": the members of the archive listed only up to a bound");
    }
    if (!listing.problem.empty()) {
        notes.push_back(path + ": the archive cannot be listed to its end (" + listing.problem + ")");
    }
}

}  // namespace

std::vector<std::string> file_digests(machine::Drive& drive, const machine::DiskTree& tree,
                                      std::vector<std::string>& notes, std::uint64_t bound)
{
    // Only there to satisfy the longer overload: with an empty lister nothing is put into it.
    std::vector<ArchiveMember> members;
    return file_digests(drive, tree, notes, {}, members, bound);
}

std::vector<std::string> file_digests(machine::Drive& drive, const machine::DiskTree& tree,
                                      std::vector<std::string>& notes, const MemberLister& lister,
                                      std::vector<ArchiveMember>& members, std::uint64_t bound)
{
    // One slot for each tree entry, made up front: a skipped entry keeps its empty string, and the
    // indexes stay in step with the tree, as tree_files needs.
    std::vector<std::string> digests(tree.entries.size());
    std::uint64_t left = bound;
    std::size_t past_bound = 0;
    for (std::size_t i = 0; i < tree.entries.size(); ++i) {
        const auto& file = tree.entries[i];
        if (!is_file(file.entry)) {
            continue;
        }
        // A file too large for what is left is passed over, but the loop goes on, so a smaller one
        // later can still fit: with a bound of 100, sizes 60, 50 and 30 give digests to the first
        // and third. Checking before subtracting also keeps the unsigned rest from wrapping
        // around.
        if (file.entry.size > left) {
            ++past_bound;
            continue;
        }
        // Charged before the reading, so a file that then fails to read still uses up its share of
        // the bound.
        left -= file.entry.size;
        auto digest = Sha256::start();
        if (!digest) {
            return digests;
        }
        const auto read = drive.file_bytes(file, file.entry.size);
        // A reading can succeed and still be cut short; a digest of part of a file would pass for
        // that of another file, so both cases leave the slot empty.
        if (!read.ok() || !read.value.whole) {
            const std::string why = !read.ok() ? read.detail : read.value.note;
            notes.push_back(text_from_cp437(file.path) + ": its bytes cannot be read whole" +
                            (why.empty() ? "" : " (" + why + ")"));
            continue;
        }
        digest->add(read.value.bytes);
        digests[i] = digest->finish();
        if (lister) {
            add_members(lister, read.value.bytes, text_from_cp437(file.path), members, notes);
        }
    }
    if (past_bound > 0) {
        notes.push_back(std::to_string(past_bound) + " file(s) without a digest: past the " + std::to_string(bound) +
                        " bytes read for the digests of a disk");
    }
    return digests;
}

std::vector<TreeFile> tree_files(const machine::DiskTree& tree, const std::vector<std::string>& digests)
{
    std::vector<TreeFile> files;
    files.reserve(tree.entries.size());
    for (std::size_t i = 0; i < tree.entries.size(); ++i) {
        const auto& entry = tree.entries[i];
        // A digest list shorter than the tree gives the entries past its end an empty digest.
        files.push_back({text_from_cp437(entry.path), entry.entry.size, entry.entry.date, entry.entry.time,
                         entry.entry.attributes, i < digests.size() ? digests[i] : std::string()});
    }
    return files;
}

std::string tree_notes(const machine::DiskTree& tree, const std::vector<std::string>& more)
{
    std::string notes;
    // The tree's own notes are converted from code page 437; those in `more` are appended as they
    // stand, since file_digests has already converted the paths in them.
    for (const auto& note : tree.notes) {
        notes += text_from_cp437(note) + "\n";
    }
    for (const auto& note : more) {
        notes += note + "\n";
    }
    if (tree.entry_bound_reached) {
        notes += "stopped at " + std::to_string(machine::tree_entry_bound) + " entries\n";
    }
    if (tree.depth_bound_reached) {
        notes += "folders deeper than " + std::to_string(machine::tree_depth_bound) + " levels not read\n";
    }
    return notes;
}

void read_whole_tree(machine::Drive& drive, DiskRecord& disk, const MemberLister& lister, const MemberReader& reader)
{
    auto tree = drive.whole_tree();
    // A drive that does not walk trees takes this way too, even when the reading went well; only a
    // failed reading writes a note.
    if (!tree.ok() || !drive.walks_tree()) {
        disk.tree_scope = TreeScope::root;
        disk.tree.clear();
        disk.description.clear();
        for (const auto& entry : disk.entries) {
            // README and TXT become README.TXT; without an extension no dot is added.
            disk.tree.push_back({entry.ext.empty() ? entry.name : entry.name + "." + entry.ext, entry.size, entry.date,
                                 entry.time, entry.attributes, ""});
        }
        if (!tree.ok()) {
            disk.tree_notes = "the tree cannot be read" + (tree.detail.empty() ? "" : ": " + tree.detail) + "\n";
        }
        return;
    }
    std::vector<std::string> notes;
    // file_digests appends, so members left from an earlier reading must go first, or they would
    // be listed twice.
    disk.members.clear();
    const auto digests = file_digests(drive, tree.value, notes, lister, disk.members);
    disk.description = read_description(drive, tree.value, disk.members, reader, notes);
    disk.tree_scope = TreeScope::whole;
    disk.tree = tree_files(tree.value, digests);
    disk.tree_notes = tree_notes(tree.value, notes);
}

}  // namespace box
