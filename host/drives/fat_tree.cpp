/*
 * Lists a FAT volume breadth first and reads single files, both by following cluster chains
 * through a copy of the first FAT held in memory. walk_fat_tree takes the root from RootDirectory,
 * queues its folders, and lets TreeWalk read each queued folder and queue the ones found in it.
 * ClusterChains sorts every FAT entry into a kind, so the walk and the file reader tell a proper
 * end from damage in the same way. Both mark the clusters they have visited, which is what ends a
 * looping chain.
 */
#include "host/drives/fat_tree.hpp"

#include <algorithm>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "host/drives/fat_table.hpp"
#include "host/drives/root_directory.hpp"
#include "machine/dos_attributes.hpp"
#include "machine/short_name.hpp"

namespace host {
namespace {

// Values above the bad mark end a chain, so this one figure for each width divides cluster
// numbers, the bad mark and the end marks.
constexpr std::uint16_t bad_cluster_12 = 0xFF7;
constexpr std::uint16_t bad_cluster_16 = 0xFFF7;

// The cluster after `cluster` in its chain, as its FAT entry says.
struct NextCluster {
    enum class Kind { next, end, free, bad, outside } kind = Kind::end;
    // Set for Kind::next alone, and then already checked to lie on the disk.
    std::uint64_t cluster = 0;
};

// Owns its copy of the FAT, so the caller's buffer may go once this is built. Valid cluster
// numbers run from 2 to last_.
class ClusterChains {
public:
    ClusterChains(const FatGeometry& geometry, std::vector<std::uint8_t> fat)
        : geometry_(geometry), fat_(std::move(fat)), last_(geometry.cluster_count() + 1)
    {
    }

    [[nodiscard]] bool holds(std::uint64_t cluster) const { return cluster >= 2 && cluster <= last_; }
    [[nodiscard]] std::uint64_t last() const { return last_; }

    [[nodiscard]] NextCluster after(std::uint64_t cluster) const
    {
        const auto value = fat_entry(fat_, cluster, geometry_.twelve_bit());
        if (!value) {
            return {NextCluster::Kind::outside};
        }
        // The width matters: 0xFF8 ends a 12-bit chain but is an ordinary cluster number in a
        // 16-bit one. The special values are sorted out before holds() judges the rest, so an
        // entry of 1 comes out as outside.
        const std::uint16_t bad = geometry_.twelve_bit() ? bad_cluster_12 : bad_cluster_16;
        if (*value == 0) {
            return {NextCluster::Kind::free};
        }
        if (*value == bad) {
            return {NextCluster::Kind::bad};
        }
        if (*value > bad) {
            return {NextCluster::Kind::end};
        }
        return holds(*value) ? NextCluster{NextCluster::Kind::next, *value} : NextCluster{NextCluster::Kind::outside};
    }

private:
    FatGeometry geometry_;
    std::vector<std::uint8_t> fat_;
    std::uint64_t last_;
};

// Each text must begin with "its": read_fat_file cuts those three letters off to put "the file's"
// in their place. Kinds next and end give an empty text.
std::string chain_problem(NextCluster::Kind kind)
{
    switch (kind) {
    case NextCluster::Kind::free: return "its cluster chain runs into a free cluster";
    case NextCluster::Kind::bad: return "its cluster chain runs into a bad cluster";
    case NextCluster::Kind::outside: return "its cluster chain leaves the disk";
    default: return {};
    }
}

std::uint64_t cluster_offset(const FatGeometry& geometry, std::uint64_t cluster)
{
    // Cluster 2 is the first in the data area, so a smaller number would wrap; callers check
    // holds() first. With the data area at sector 33, one 512-byte sector a cluster, cluster 5
    // lies at byte 18432.
    return (geometry.first_data_sector() + (cluster - 2) * geometry.sectors_per_cluster) * geometry.bytes_per_sector;
}

bool is_dot_entry(DirectorySlot slot)
{
    // The name field is 11 bytes padded with blanks and is compared whole, so a longer name that
    // merely begins with a dot does not match.
    static constexpr std::string_view dot = ".          ";
    static constexpr std::string_view dot_dot = "..         ";
    const std::string_view name(reinterpret_cast<const char*>(slot.data()), dot.size());
    return name == dot || name == dot_dot;
}

struct Folder {
    std::string path;
    std::uint64_t first_cluster = 0;
    std::size_t depth = 0;  // of the folder itself: 1 for a folder in the root
};

// One walk shares a single cluster buffer and one set of visited marks among all folders, so a
// cluster claimed by one folder is refused to the next. The chains are held by reference and must
// outlive the walk.
class TreeWalk {
public:
    TreeWalk(SectorSource& disk, const FatGeometry& geometry, const ClusterChains& chains)
        : disk_(disk),
          geometry_(geometry),
          chains_(chains),
          folder_cluster_(chains.last() + 1, false),
          cluster_(std::size_t{geometry.bytes_per_sector} * geometry.sectors_per_cluster)
    {
    }

    void walk(machine::DiskTree& tree, std::deque<Folder> folders)
    {
        // Folders come off the front and new ones go on the back, so one level is finished before
        // the next. When the entry bound is met, the folders still queued are left unread.
        while (!folders.empty() && !tree.entry_bound_reached) {
            Folder folder = std::move(folders.front());
            folders.pop_front();
            read_folder(tree, folder, folders);
        }
    }

    // Puts the folder of `entry` in the queue, or says why it is not read.
    void queue(machine::DiskTree& tree, const machine::TreeEntry& entry, std::size_t depth,
               std::deque<Folder>& folders) const
    {
        if ((entry.entry.attributes & machine::attribute::directory) == 0 ||
            (entry.entry.attributes & machine::attribute::volume_label) != 0) {
            return;
        }
        // A first cluster of 0 stands for the root in FAT, not for a cluster in the data area.
        if (entry.locator == 0) {
            tree.notes.push_back(entry.path + ": the folder points at the root");
            return;
        }
        // Folders in the root come with depth 1. One at the bound keeps its entry in the tree, but
        // its contents are not listed.
        if (depth >= machine::tree_depth_bound) {
            tree.depth_bound_reached = true;
            tree.notes.push_back(entry.path + ": not read, deeper than " + std::to_string(machine::tree_depth_bound) +
                                 " levels");
            return;
        }
        folders.push_back({entry.path, entry.locator, depth});
    }

private:
    void read_folder(machine::DiskTree& tree, const Folder& folder, std::deque<Folder>& folders)
    {
        std::uint64_t cluster = folder.first_cluster;
        // Must come before the marks are indexed, as the number is taken straight from a directory
        // slot. Later clusters of the chain were checked by after().
        if (!chains_.holds(cluster)) {
            tree.notes.push_back(folder.path + ": the folder's first cluster lies outside the disk");
            return;
        }
        for (bool first = true;; first = false) {
            // On the first cluster a mark can only come from another folder; further on it may
            // also be this folder's own.
            if (folder_cluster_[cluster]) {
                tree.notes.push_back(folder.path + (first ? ": the folder's clusters belong to another folder"
                                                          : ": the folder's cluster chain loops or joins another"));
                return;
            }
            // Marked before the read, so an unreadable cluster is not tried again through another
            // folder.
            folder_cluster_[cluster] = true;
            if (disk_.read(cluster_offset(geometry_, cluster), cluster_) != machine::DeviceFault::none) {
                tree.notes.push_back(folder.path + ": cluster " + std::to_string(cluster) + " cannot be read");
                return;
            }
            // Only the first cluster of a folder opens with the dot entry, so later ones are not
            // tested.
            if (first && !is_dot_entry(DirectorySlot(cluster_.data(), directory_slot_size))) {
                tree.notes.push_back(folder.path + ": the folder's cluster holds no folder");
                return;
            }
            // An end mark finishes the folder even if its chain goes on; the remaining clusters
            // are neither read nor marked.
            if (!list_cluster(tree, folder, folders)) {
                return;
            }
            const NextCluster next = chains_.after(cluster);
            if (next.kind == NextCluster::Kind::end) {
                return;
            }
            if (next.kind != NextCluster::Kind::next) {
                tree.notes.push_back(folder.path + ": " + chain_problem(next.kind));
                return;
            }
            cluster = next.cluster;
        }
    }

    // Lists the slots of the cluster read; false at the end mark or the bound.
    bool list_cluster(machine::DiskTree& tree, const Folder& folder, std::deque<Folder>& folders)
    {
        for (std::size_t at = 0; at + directory_slot_size <= cluster_.size(); at += directory_slot_size) {
            const DirectorySlot slot(cluster_.data() + at, directory_slot_size);
            const SlotKind kind = kind_of(slot);
            if (kind == SlotKind::end_mark) {
                return false;
            }
            // Queued like other folders, the dot entries would lead the walk back to this folder
            // and its parent.
            if (kind == SlotKind::passed_over || is_dot_entry(slot)) {
                continue;
            }
            // Tested only once another entry has turned up, so a tree that exactly fills the bound
            // is not reported as cut short.
            if (tree.entries.size() == machine::tree_entry_bound) {
                tree.entry_bound_reached = true;
                return false;
            }
            const machine::DirectoryEntry entry = entry_of(slot);
            tree.entries.push_back(
                {folder.path + "\\" + machine::name_text(entry.name), entry, first_cluster_of(slot)});
            // queue() adds to the notes and the folders but not to the entries, so the reference
            // to the last entry stays valid.
            queue(tree, tree.entries.back(), folder.depth + 1, folders);
        }
        return true;
    }

    SectorSource& disk_;
    FatGeometry geometry_;
    const ClusterChains& chains_;
    std::vector<bool> folder_cluster_;  // the clusters read as a folder's
    std::vector<std::uint8_t> cluster_;
};

}  // namespace

// A fault in the root directory fails the whole call; trouble below the root only adds notes to
// the tree.
machine::DiskResult<machine::DiskTree> walk_fat_tree(SectorSource& disk, const FatGeometry& geometry)
{
    machine::DiskTree tree;
    RootDirectory root(disk, geometry);
    std::vector<std::uint16_t> first_clusters;
    for (std::size_t slot = 0;;) {
        const auto found = root.entry_from(slot);
        if (!found.ok()) {
            return {{}, found.fault, found.detail};
        }
        if (!found.value) {
            break;
        }
        if (tree.entries.size() == machine::tree_entry_bound) {
            tree.entry_bound_reached = true;
            break;
        }
        tree.entries.push_back(
            {machine::name_text(found.value->entry.name), found.value->entry, found.value->first_cluster});
        slot = found.value->slot + 1;
    }
    // Fixed before the walk appends entries from deeper folders, so the first root_count entries
    // are the root's own.
    tree.root_count = tree.entries.size();

    auto fat = read_used_fat(disk, geometry);
    if (!fat.ok()) {
        // Still a success: the root entries already listed are returned with this note.
        tree.notes.emplace_back("the FAT cannot be read: no folder below the root is read");
        return {std::move(tree)};
    }
    const ClusterChains chains(geometry, std::move(fat.value));
    TreeWalk walk(disk, geometry, chains);
    std::deque<Folder> folders;
    for (std::size_t i = 0; i < tree.root_count; ++i) {
        walk.queue(tree, tree.entries[i], 1, folders);
    }
    walk.walk(tree, std::move(folders));
    return {std::move(tree)};
}

machine::DiskResult<machine::FileBytes> read_fat_file(SectorSource& disk, const FatGeometry& geometry,
                                                      std::span<const std::uint8_t> fat, const machine::TreeEntry& file,
                                                      std::size_t most)
{
    machine::FileBytes read;
    const std::size_t wanted = std::min<std::size_t>(file.entry.size, most);
    // False from the start when `most` cuts the file short, even if every byte asked for is then
    // read.
    read.whole = wanted == file.entry.size;
    // An empty file needs no cluster, so its locator is not looked at.
    if (wanted == 0) {
        return {std::move(read)};
    }
    const ClusterChains chains(geometry, std::vector<std::uint8_t>(fat.begin(), fat.end()));
    const std::size_t cluster_size = std::size_t{geometry.bytes_per_sector} * geometry.sectors_per_cluster;
    std::vector<bool> seen(chains.last() + 1, false);
    read.bytes.resize(wanted);
    std::size_t done = 0;
    std::uint64_t cluster = file.locator;
    // Clusters that follow each other on the disk are read in one go.
    while (done < wanted) {
        if (!chains.holds(cluster)) {
            read.note = "the file's cluster chain leaves the disk";
            break;
        }
        if (seen[cluster]) {
            read.note = "the file's cluster chain loops";
            break;
        }
        seen[cluster] = true;
        const std::uint64_t run_start = cluster;
        std::size_t run = std::min(cluster_size, wanted - done);
        NextCluster next = chains.after(cluster);
        // With 1024-byte clusters and 2500 bytes wanted, clusters 5, 6, 7 grow the run to 1024,
        // 2048 and 2500 bytes, then one read fetches it. A cluster already seen stops the run, as
        // in the chain 6, 5, 6, and the outer loop then notes the loop.
        while (done + run < wanted && next.kind == NextCluster::Kind::next && next.cluster == cluster + 1 &&
               !seen[next.cluster]) {
            cluster = next.cluster;
            seen[cluster] = true;
            run += std::min(cluster_size, wanted - done - run);
            next = chains.after(cluster);
        }
        if (const auto fault = disk.read(cluster_offset(geometry, run_start), std::span(read.bytes).subspan(done, run));
            fault != machine::DeviceFault::none) {
            // A device fault drops the bytes read so far, whereas a damaged chain keeps them and
            // adds a note.
            return {{}, fault, disk.fault_detail()};
        }
        done += run;
        if (done == wanted) {
            break;
        }
        // Checked after the run is read, so the bytes before the break in the chain are kept.
        if (next.kind != NextCluster::Kind::next) {
            read.note = next.kind == NextCluster::Kind::end ? "the file's cluster chain ends before its size"
                                                            : "the file's" + chain_problem(next.kind).substr(3);
            break;
        }
        cluster = next.cluster;
    }
    // Trims the buffer, sized in advance for all the bytes wanted, to those actually read.
    if (done < wanted) {
        read.bytes.resize(done);
        read.whole = false;
    }
    return {std::move(read)};
}

}  // namespace host
