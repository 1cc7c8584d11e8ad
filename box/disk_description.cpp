/*
 * Finds the description a disk carries and turns it into text. read_description() tries the root's
 * files first, and only when none of them could be read does it go to an archive, whose bytes it
 * loads so that the reader can take the member out. Both ways end in description_text(), which
 * converts the bytes. Trouble with a description is reported as a line in the caller's notes, not
 * as an error.
 */
#include "box/disk_description.hpp"

#include <algorithm>
#include <optional>

#include "box/cp437_text.hpp"
#include "box/disk_tree.hpp"
#include "machine/dos_attributes.hpp"

namespace box {
namespace {

constexpr char end_of_text = '\x1A';

bool same_name(std::string_view a, std::string_view b)
{
    // Folds ASCII letters only, whatever the locale, so code page 437 bytes from 128 up must match
    // exactly.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

bool is_file(const machine::DirectoryEntry& entry)
{
    return (entry.attributes & (machine::attribute::directory | machine::attribute::volume_label)) == 0;
}

// `size`: the description's whole size, when known (0: not).
std::string cut_note(const std::string& where, std::uint64_t size)
{
    // A size of 5000 adds "of its 5000"; a size of 0, or one within the bound, adds nothing.
    return where + ": the description is cut at " + std::to_string(description_bound) + " bytes" +
           (size > description_bound ? " of its " + std::to_string(size) : std::string());
}

// The root file of `tree` named `name`, if any.
const machine::TreeEntry* root_file(const machine::DiskTree& tree, std::string_view name)
{
    // The root's entries come first in the tree, so the search stops at their count; min() keeps
    // it inside `entries` should the count be larger.
    const std::size_t root = std::min(tree.root_count, tree.entries.size());
    for (std::size_t i = 0; i < root; ++i) {
        const auto& entry = tree.entries[i];
        if (is_file(entry.entry) && same_name(entry.path, name)) {
            return &entry;
        }
    }
    return nullptr;
}

// A description in the root itself.
std::optional<std::string> root_description(machine::Drive& drive, const machine::DiskTree& tree,
                                            std::vector<std::string>& notes)
{
    for (const auto name : description_names) {
        const auto* file = root_file(tree, name);
        if (file == nullptr) {
            continue;
        }
        const std::string where = text_from_cp437(file->path);
        const auto read = drive.file_bytes(*file, description_bound);
        if (!read.ok()) {
            notes.push_back(where + ": the description cannot be read" +
                            (read.detail.empty() ? "" : " (" + read.detail + ")"));
            // A FILE_ID.DIZ that cannot be read still leaves DESC.SDI to be tried.
            continue;
        }
        // The read was held to the bound, so it is the directory entry's size that tells whether
        // anything was left off.
        if (file->entry.size > description_bound) {
            notes.push_back(cut_note(where, file->entry.size));
        }
        const auto& bytes = read.value.bytes;
        // A file that was read ends the search even when its text comes out empty: the optional
        // then holds an empty string, and no archive is looked at.
        return description_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return std::nullopt;
}

// The first member at the top of an archive in the root that is a
// description, the better name first.
const ArchiveMember* archived_description(const std::vector<ArchiveMember>& members)
{
    // With the names in the outer loop, a FILE_ID.DIZ in a later archive wins over a DESC.SDI in
    // an earlier one.
    for (const auto name : description_names) {
        for (const auto& member : members) {
            // A separator in archive_path means an archive in a folder or inside another archive.
            // Comparing the member's whole path keeps out those in folders of the archive.
            if (!member.folder && member.archive_path.find_first_of("\\/") == std::string::npos &&
                same_name(member.path, name)) {
                return &member;
            }
        }
    }
    return nullptr;
}

// The root file whose path is `path` as text.
const machine::TreeEntry* root_file_at(const machine::DiskTree& tree, const std::string& path)
{
    const std::size_t root = std::min(tree.root_count, tree.entries.size());
    for (std::size_t i = 0; i < root; ++i) {
        // The member's archive_path is already UTF-8 while the tree holds code page 437 bytes, so
        // the tree's path is converted before the compare.
        if (is_file(tree.entries[i].entry) && text_from_cp437(tree.entries[i].path) == path) {
            return &tree.entries[i];
        }
    }
    return nullptr;
}

// The member's bytes, at most one past the bound.
std::optional<std::string> member_bytes(machine::Drive& drive, const machine::DiskTree& tree,
                                        const ArchiveMember& member, const MemberReader& reader)
{
    const auto* archive = root_file_at(tree, member.archive_path);
    if (archive == nullptr) {
        return std::nullopt;
    }
    const auto read = drive.file_bytes(*archive, std::min<std::uint64_t>(archive->entry.size, digest_bound));
    if (!read.ok()) {
        return std::nullopt;
    }
    // One byte more than is kept: a result of 4097 bytes tells read_description() that the member
    // goes on, whatever size its listing gave.
    return reader(read.value.bytes, member.path, description_bound + 1);
}

}  // namespace

std::string description_text(std::string_view bytes)
{
    // Cut before the conversion, which would turn Ctrl-Z into a glyph. Without one, find() gives
    // npos and all the bytes stay.
    bytes = bytes.substr(0, bytes.find(end_of_text));
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\r' || c == '\n') {
            text += '\n';
            // Steps over the LF of a CR LF pair, which would otherwise make a second line end.
            if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
                ++at;
            }
        } else if (c == '\t') {
            text += c;
        } else {
            // Tabs and line ends were dealt with above because this conversion would make glyphs
            // of them too.
            text += text_from_cp437(bytes.substr(at, 1));
        }
    }
    const auto last = text.find_last_not_of(" \t\n");
    if (last == std::string::npos) {
        return {};
    }
    // Cuts after the line that holds the last visible character; blanks behind it on that line
    // stay. A last line without a line end is given one.
    const auto line_end = text.find('\n', last);
    return line_end == std::string::npos ? text + '\n' : text.substr(0, line_end + 1);
}

std::string read_description(machine::Drive& drive, const machine::DiskTree& tree,
                             const std::vector<ArchiveMember>& members, const MemberReader& reader,
                             std::vector<std::string>& notes)
{
    if (auto text = root_description(drive, tree, notes)) {
        return std::move(*text);
    }
    if (!reader) {
        return {};
    }
    const ArchiveMember* member = archived_description(members);
    if (member == nullptr) {
        return {};
    }
    const std::string where = member->archive_path + "/" + member->path;
    const auto bytes = member_bytes(drive, tree, *member, reader);
    if (!bytes) {
        notes.push_back(where + ": the description cannot be read from the archive");
        return {};
    }
    if (bytes->size() > description_bound) {
        // The listed size only words the note; the length actually read decided that there is a
        // cut.
        notes.push_back(cut_note(where, member->size));
    }
    // Drops the extra byte that member_bytes() asked for.
    return description_text(std::string_view(*bytes).substr(0, description_bound));
}

}  // namespace box
